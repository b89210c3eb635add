/*
 * Starts a private sound server by running a helper script on a temporary folder. It exports the
 * variables the script prints into this process, and stops the server with the same script when
 * the object goes.
 */
#include "SoundServer.h"

#include <QProcess>
#include <cstdlib>

QString SoundServer::script() const {
    return QString::fromLocal8Bit(qgetenv("KESTROVA_SOURCE_DIR")) +
           QStringLiteral("/tests/support/servers/pulseaudio.sh");
}

SoundServer::SoundServer(int rate, Microphone microphone) {
    QProcess start;
    start.start(script(), {QStringLiteral("start"), m_dir.path(), QStringLiteral("--rate"),
                           QString::number(rate),
                           microphone == Microphone::None ? QStringLiteral("--no-mic")
                                                          : QStringLiteral("--mic-sink")});
    // On a timeout or a non-zero exit, the script's error output becomes error() and running()
    // stays false.
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(start.readAllStandardError());
        return;
    }
    // Each "NAME=value" output line is exported with overwrite. Lines without '=' or starting with
    // it are skipped, and a value may itself hold '='.
    for (const QByteArray& line : start.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            setenv(line.left(eq).constData(), line.mid(eq + 1).constData(), 1);
    }
    m_running = true;
}

SoundServer::~SoundServer() {
    QProcess::execute(script(), {QStringLiteral("stop"), m_dir.path()});
}

SoundServer* SoundEnvironment::s_server = nullptr;
