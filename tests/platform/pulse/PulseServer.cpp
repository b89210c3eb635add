/*
 * Starts a test sound server through a shell script in a temporary folder, copies each NAME=VALUE
 * line the script prints into this process's environment, and runs the script's stop command on
 * that folder when destroyed.
 */
#include "PulseServer.h"

#include <QProcess>
#include <cstdlib>

QString PulseServer::script() const {
    return QString::fromLocal8Bit(qgetenv("KESTROVA_SOURCE_DIR")) +
           QStringLiteral("/tests/support/servers/pulseaudio.sh");
}

PulseServer::PulseServer(int rate, int sineHz, int micRate) : m_running(false) {
    // A mic rate of zero or less falls back to the sink rate.
    start({QStringLiteral("--rate"), QString::number(rate), QStringLiteral("--mic-rate"),
           QString::number(micRate > 0 ? micRate : rate), QStringLiteral("--sine"),
           QString::number(sineHz)});
}

PulseServer::PulseServer(int rate, MicSink) : m_running(false) {
    start({QStringLiteral("--rate"), QString::number(rate), QStringLiteral("--mic-sink")});
}

void PulseServer::start(const QStringList& options) {
    QProcess start;
    start.start(script(), QStringList{QStringLiteral("start"), m_dir.path()} + options);
    // A failure or a run past sixty seconds leaves m_running false and keeps stderr as the error.
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(start.readAllStandardError());
        return;
    }
    for (const QByteArray& line : start.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            setenv(line.left(eq).constData(), line.mid(eq + 1).constData(), 1);
    }
    m_running = true;
}

PulseServer::~PulseServer() {
    QProcess::execute(script(), {QStringLiteral("stop"), m_dir.path()});
}
