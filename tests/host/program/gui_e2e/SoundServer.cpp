/*
 * Starts a private PulseAudio through a script, reads the KEY=VALUE lines it prints into an
 * environment, and then loads two sine tones through pactl. pactl runs with the system environment
 * overlaid by those values, so it reaches this server rather than any other. The stored
 * environment also serves as the running flag: it holds PULSE_SERVER only when start-up and both
 * module loads worked. The destructor hands the same folder to the script's stop command.
 */
#include "SoundServer.h"

#include <QProcess>

namespace {

QString script() {
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/tests/support/servers/pulseaudio.sh";
}

}  // namespace

SoundServer::SoundServer(int rate) {
    QProcess start;
    start.start(script(), {"start", m_dir.path(), "--mic-sink", "--rate", QString::number(rate)});
    start.waitForFinished(60000);
    QProcessEnvironment found;
    for (const QString& line : QString::fromUtf8(start.readAllStandardOutput()).split('\n')) {
        const int equals = line.indexOf('=');
        // Lines without '=' or with '=' in first place are skipped; "A=b c" gives key "A" and
        // value "b c", and only the value is trimmed.
        if (equals > 0)
            found.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    m_environment = found;
    // Without PULSE_SERVER among the printed lines, nothing further is loaded.
    if (!running())
        return;
    // The tones play as long as the server runs; a failed load leaves the server unusable here.
    if (!pactl({"load-module", "module-sine", "sink=rec", "frequency=440"}) ||
        !pactl({"load-module", "module-sine", "sink=micsink", "frequency=660"}))
        m_environment = QProcessEnvironment();
}

SoundServer::~SoundServer() {
    QProcess::execute(script(), {"stop", m_dir.path()});
}

bool SoundServer::pactl(const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // insert overlays the server's keys on the system environment, so a PULSE_SERVER already set
    // outside is replaced by this one.
    environment.insert(m_environment);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), arguments);
    // A run that does not finish within 20 s counts as a failure, just like a non-zero exit code.
    return process.waitForFinished(20000) && process.exitCode() == 0;
}
