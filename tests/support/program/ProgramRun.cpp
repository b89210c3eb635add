/*
 * Runs the program to its end with a given environment, optionally through a prefix command, and
 * builds the two environments the tests start it in.
 */
#include "ProgramRun.h"

#include <signal.h>

#include <QProcess>

ProgramRun ProgramRun::of(const QStringList& arguments, const QProcessEnvironment& environment,
                          int timeoutMs, const QStringList& prefix) {
    ProgramRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    const QString program = qEnvironmentVariable("KESTROVA_APP_DIR") + QStringLiteral("/Kestrova");
    // With prefix {"a", "b"} the command becomes a b <program> <arguments>.
    if (prefix.isEmpty())
        process.start(program, arguments);
    else
        process.start(prefix.first(), prefix.mid(1) + QStringList{program} + arguments);
    // A program that did not start comes back with finished false, exit code -1 and no output, the
    // same as a hang.
    if (!process.waitForStarted(10000))
        return run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    } else {
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Output is read only after the end, so it is whatever QProcess has buffered.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QProcessEnvironment ProgramRun::on_x(const QString& display, const QProcessEnvironment& sound) {
    // Starts from an environment with no display variables, so the values set here are the only
    // ones; the sound variables go in last and override any of the same name.
    QProcessEnvironment environment = without_display();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(sound);
    return environment;
}

QProcessEnvironment ProgramRun::without_display() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}
