#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "GuiProgram.h"
#include "Xdotool.h"

// Failure messages show texts as text, not as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// What every case shares: one private Xvfb (1920 × 1080) and one private PulseAudio with tones
// playing, started once for the whole executable and stopped by their PIDs at its end.
class GuiServers : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static QString display();
    static QProcessEnvironment sound();
};

// One fresh program per test, driven with xdotool and watched through the widget probe. The
// program is started by the test (some cases prepare the X server or the settings first) and
// killed by its PID at the end of the test. Every wait is on a condition with a generous limit.
class GuiTest : public ::testing::Test {
protected:
    // Limits for a loaded two-core machine; reaching one is a failure, not a figure.
    static constexpr int kLaunchMs = 90000;
    static constexpr int kUiMs = 30000;

    void SetUp() override;
    void TearDown() override;

    GuiProgram& program() { return *m_program; }
    const Xdotool& x() const { return m_x; }

    // Starts the program and waits until its control bar is ready for a first click.
    bool launch();
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = kUiMs);

    Widget widget(const QString& name, const QString& top = QString()) const;
    // Waits for the widget to be visible and enabled, then clicks its centre.
    bool click(const QString& name, const QString& top = QString());
    // The same for a menu-bar entry, a tab or a button found by its text.
    bool clickText(const QString& cls, const QString& text);
    // Clicks into a line edit, replaces its text by typing and checks what it shows.
    bool typeInto(const QString& name, const QString& text);
    // The window of this title, as the probe sees it (not found when hidden).
    Widget window(const QString& title) const;
    // The visible message box titled `title` showing `text` (Qt's message label).
    bool messageBoxShown(const QString& title, const QString& text) const;

    bool openSettings();
    bool closeWindow(const QString& title);

    // The control bar and status bar as the user sees them.
    QString startButtonText() const { return widget("tb_start_pause").text; }
    QString stateText() const { return widget("lb_state").text; }
    int elapsedSeconds() const;  // the time display, -1 when unreadable
    bool isIdle() const;
    bool isRecording() const;
    bool isPaused() const;
    bool waitForElapsed(int seconds);
    // The count-down overlay is on the screen.
    bool countDownShown() const;
    // One line on the bar's state for failure messages.
    QString barState() const;

    // The folder named by "文件已保存到%1目录", empty while another text shows.
    QString savedFolder() const;
    static QStringList movies(const QString& folder);

    // With KESTROVA_SHOTS_DIR set, saves the screen there as <name>.png.
    void shot(const QString& name) const;

    std::unique_ptr<GuiProgram> m_program;
    Xdotool m_x{GuiServers::display()};
};
