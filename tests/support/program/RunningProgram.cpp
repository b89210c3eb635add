/*
 * Starts the program on construction and lets the test poll for files, read output as it comes and
 * wait for the end; the destructor kills it if it still runs.
 */
#include "RunningProgram.h"

#include <signal.h>

#include <QFileInfo>

RunningProgram::RunningProgram(const QStringList& arguments,
                               const QProcessEnvironment& environment) {
    m_process.setProcessEnvironment(environment);
    m_process.start(qEnvironmentVariable("KESTROVA_APP_DIR") + QStringLiteral("/Kestrova"),
                    arguments);
    m_process.waitForStarted(10000);
}

RunningProgram::~RunningProgram() {
    // Only a running process is killed; the 5 s wait lets QProcess see it end.
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid(), SIGKILL);
        m_process.waitForFinished(5000);
    }
}

bool RunningProgram::wait_for_file(const QString& path, qint64 minBytes) {
    // 1200 rounds of at most 50 ms make about 60 s; waitForFinished serves as the pause and also
    // notices an early end. A missing file has size 0, so minBytes 1 waits until it exists with
    // content.
    for (int i = 0; i < 1200; ++i) {
        if (QFileInfo(path).size() >= minBytes)
            return true;
        if (m_process.waitForFinished(50))
            return false;
    }
    return false;
}

int RunningProgram::exit_code() const {
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString RunningProgram::out() {
    // Reading drains QProcess's buffer, so the text is kept in m_out and each call returns
    // everything printed so far.
    return m_out += QString::fromUtf8(m_process.readAllStandardOutput());
}

QString RunningProgram::err() {
    return m_err += QString::fromUtf8(m_process.readAllStandardError());
}

ProgramRun RunningProgram::finish(int limitMs) {
    ProgramRun run;
    // On a timeout, exitCode stays -1 and the program keeps running until the destructor.
    run.finished = m_process.waitForFinished(limitMs);
    if (run.finished)
        run.exitCode = exit_code();
    run.out = out();
    run.err = err();
    return run;
}
