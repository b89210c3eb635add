#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "Xdotool.h"

// The Kestrova program of the build tree ($KESTROVA_APP_DIR/Kestrova) on an X display, with this
// test's home, data folders and sound server, so it finds what the test installed there. Looked
// at and driven from outside, as a user would: xdotool, screen grabs, its exit status and output.
// The program is killed by its PID when the object goes, also when a test fails.
// Test thread only.
class RealProgram {
public:
    // Checks the condition every 100 ms (it asks other processes) until it holds or time is up.
    static bool poll_until(const std::function<bool()>& condition, int limitMs);

    explicit RealProgram(const QString& display);
    ~RealProgram();

    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // False when the program could not be started at all.
    bool start(const QStringList& arguments = {});
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    // False when it has not ended within the time; it keeps running then.
    bool wait_finished(int timeoutMs);
    // The exit status of an ended program; -1 after a crash.
    int exit_code() const;
    // Everything it printed so far, standard output and error.
    QString output() const;

    // The X id of the visible main window (its title is "Kestrova"), empty while there is none.
    QString window_id() const;
    // The main window's frame on the screen (with the skin's shadow), empty while not shown.
    QRect window_geometry() const;
    // Runs xdotool on the display; true when it succeeded.
    bool xdotool(const QStringList& arguments) const;
    // Moves the pointer there and clicks the left button.
    bool click(const QPoint& at) const;
    // Moves the pointer to the screen's bottom-right corner, off every window.
    bool move_pointer_away() const;
    // Clicks the main window's close button (the skin's title bar).
    bool click_close_button() const;
    // The whole screen as it is now; null when it could not be grabbed.
    QImage grab_screen() const;
    // A grab taken once the screen has stopped changing inside `area` (two grabs in a row
    // agree), so a repaint still on its way is not missed.
    QImage settled_grab(const QRect& area) const;
    // What the last tool that failed said.
    QString tool_error() const { return m_toolError; }

private:
    QTemporaryDir m_folder;  // the program's output, screen grabs
    QString m_display;
    Xdotool m_x;
    QProcess m_process;
    mutable QString m_toolError;
};
