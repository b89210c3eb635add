#pragma once

// Writes a text crash report to "core.dmp" in the working directory when the process dies of a
// fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), then lets the signal's default action
// end the process, so the exit status and any core dump stay what they would have been.
// The handler itself uses only async-signal-safe calls; install() is called once, on the GUI
// thread, before any other thread exists.
class CrashHandler {
public:
    // The report goes to this file name, relative to the working directory at crash time.
    static constexpr const char* kReportFile = "core.dmp";

    static void install();

private:
    static void on_fatal_signal(int signal);
};
