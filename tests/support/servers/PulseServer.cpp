#include "PulseServer.h"

#include <QProcess>
#include <cstdlib>

#include "ServerScript.h"

PulseServer::PulseServer(const Options& options) {
    QStringList arguments{QStringLiteral("start"), m_dir.path(), QStringLiteral("--rate"),
                          QString::number(options.rate)};
    switch (options.microphone) {
    case Microphone::Sink:
        arguments << QStringLiteral("--mic-sink");
        break;
    case Microphone::Sine:
        arguments << QStringLiteral("--sine") << QString::number(options.sineHz);
        if (options.micRate > 0)
            arguments << QStringLiteral("--mic-rate") << QString::number(options.micRate);
        break;
    case Microphone::None:
        arguments << QStringLiteral("--no-mic");
        break;
    }
    QProcess start;
    start.start(serverScript(QStringLiteral("pulseaudio.sh")), arguments);
    if (!start.waitForFinished(60000) || start.exitStatus() != QProcess::NormalExit ||
        start.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(start.readAllStandardError());
        if (m_error.isEmpty())
            m_error = QStringLiteral("pulseaudio.sh did not finish");
        return;
    }
    QProcessEnvironment found;
    for (const QString& line : QString::fromUtf8(start.readAllStandardOutput()).split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            found.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    m_environment = found;
    if (!running()) {
        m_error = QStringLiteral("pulseaudio.sh printed no PULSE_SERVER");
        return;
    }
    if (options.tones && options.microphone == Microphone::Sink &&
        (!pactl({"load-module", "module-sine", "sink=rec", "frequency=440"}) ||
         !pactl({"load-module", "module-sine", "sink=micsink", "frequency=660"}))) {
        // A server without its tones would record silence: unusable for these tests.
        m_error = QStringLiteral("the tones could not be loaded");
        m_environment = QProcessEnvironment();
    }
}

PulseServer::~PulseServer() {
    QProcess::execute(serverScript(QStringLiteral("pulseaudio.sh")),
                      {QStringLiteral("stop"), m_dir.path()});
}

void PulseServer::exportEnvironment() const {
    for (const QString& key : m_environment.keys())
        setenv(key.toLocal8Bit().constData(), m_environment.value(key).toLocal8Bit().constData(),
               1);
}

bool PulseServer::pactl(const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(m_environment);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

PulseServer* PulseEnvironment::s_server = nullptr;

void PulseEnvironment::SetUp() {
    PulseServer::Options options;
    options.rate = m_rate;
    s_server = new PulseServer(options);
    s_server->exportEnvironment();
}

void PulseEnvironment::TearDown() {
    delete s_server;  // stopped by its PID
    s_server = nullptr;
}
