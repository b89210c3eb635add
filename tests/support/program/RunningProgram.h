#pragma once

#include <sys/types.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "ProgramRun.h"

// One run of the Kestrova program of the build tree ($KESTROVA_APP_DIR/Kestrova) that the test
// drives while it runs (signals, a lost server, a full disk). Killed by its PID when the object
// goes, also when a test fails. Test thread only.
class RunningProgram {
public:
    // Generous: the program loads every plug-in on a shared, noisy machine.
    static constexpr int kRunLimitMs = 120000;

    RunningProgram(const QStringList& arguments, const QProcessEnvironment& environment);
    ~RunningProgram();

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }
    QProcess& process() { return m_process; }
    // Waits until path holds at least minBytes (the recording runs from then on); false when
    // the program ended first or about a minute passed.
    bool wait_for_file(const QString& path, qint64 minBytes = 1);
    // Waits for the end; false when it has not ended within ms (it keeps running then).
    bool wait(int ms = kRunLimitMs) { return m_process.waitForFinished(ms); }
    // The exit status of an ended program; -1 after a crash.
    int exit_code() const;
    // Everything it printed so far.
    QString out();
    QString err();
    // Waits for the end (at most limitMs) and tells it as a ProgramRun.
    ProgramRun finish(int limitMs = kRunLimitMs);

private:
    QProcess m_process;
    QString m_out, m_err;
};
