/*
 * Runs one helper tool with the system environment plus DISPLAY, kills it when it outlives the
 * limit, and reports success, error text and standard output.
 */
#include "ToolRun.h"

#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>

QString runTool(const QString& program, const QStringList& arguments, const QString& display,
                int limitMs, bool* ok, QString* error) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // limitMs applies once to starting and again to finishing, so a call can take about twice
    // limitMs, plus the wait after a kill.
    const bool finished = tool.waitForStarted(limitMs) && tool.waitForFinished(limitMs);
    // A tool that never started is not running, so there is nothing to kill.
    if (!finished && tool.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(tool.processId()), SIGKILL);
        tool.waitForFinished(limitMs);
    }
    const bool succeeded =
        finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (ok)
        *ok = succeeded;
    // E.g. "xdotool key ctrl+q: exit 1 " followed by what the tool printed on standard error.
    if (!succeeded && error)
        *error = QStringLiteral("%1 %2: exit %3 %4")
                     .arg(program, arguments.join(' '))
                     .arg(tool.exitCode())
                     .arg(QString::fromUtf8(tool.readAllStandardError()));
    // Standard output is returned even when the tool failed.
    return QString::fromUtf8(tool.readAllStandardOutput());
}
