// The hot keys on a desktop whose portal has GlobalShortcuts (a stand-in portal on a private
// session bus, tests/support/servers/shortcuts_portal.py, since no Debian portal offers it): the two
// actions are bound with the user's keys as proposals, the desktop's activations start and stop
// a recording, and the X key grabs no longer act on their own; a desktop that refuses the
// binding gets the panel's no-global-keys text.

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "GuiTest.h"

namespace {

QString portalScript() {
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/tests/support/servers/shortcuts_portal.py";
}

// The stand-in portal with its bus; stopped by its PID.
class ShortcutsPortal {
public:
    explicit ShortcutsPortal(bool refuse) {
        QStringList arguments{portalScript(), "serve", m_dir.path()};
        if (refuse)
            arguments << "--refuse";
        m_process.start("/usr/bin/python3", arguments);
        if (m_process.waitForReadyRead(20000)) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith("DBUS_SESSION_BUS_ADDRESS="))
                m_address = line.mid(int(strlen("DBUS_SESSION_BUS_ADDRESS=")));
        }
    }
    ~ShortcutsPortal() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
    QString address() const { return m_address; }
    QString calls() const {
        QFile file(m_dir.filePath("calls"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The desktop saw its key for this shortcut.
    bool press(const QString& id) const {
        return QProcess::execute("/usr/bin/python3", {portalScript(), "press", m_dir.path(), id}) == 0;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};

// The program believes it runs in a Wayland session (the hot keys ask the desktop) while it
// shows and records on the test's X server.
class GlobalShortcutsPortalTest : public GuiTest {
protected:
    void launchWith(const ShortcutsPortal& portal) {
        ASSERT_FALSE(portal.address().isEmpty()) << "the stand-in portal did not start";
        qputenv("DBUS_SESSION_BUS_ADDRESS", portal.address().toUtf8());
        qputenv("XDG_SESSION_TYPE", "wayland");
        program().seed("ScreenItem/capture", "x11");
        program().seed("SettingWidget/delay", 1);
        const bool launched = launch();
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(launched) << qPrintable(program().errorText());
    }
    QString hotKeyInfo() const { return m_program->probe().named("label_hotkey_info").text; }
};

TEST_F(GlobalShortcutsPortalTest, TheDesktopsActivationsStartAndStopAndXGrabsStandDown) {
    const ShortcutsPortal portal(false);
    launchWith(portal);
    ASSERT_TRUE(waitFor([this] { return !hotKeyInfo().isEmpty(); }))
        << qPrintable(portal.calls());
    EXPECT_EQ(hotKeyInfo(),
              "全局快捷键由桌面提供，可在桌面的快捷键设置中更改。");
    // The user's keys are proposed in the desktop's notation.
    EXPECT_TRUE(portal.calls().contains("bind start-pause CTRL+F1 开始录制 & 暂停"))
        << qPrintable(portal.calls());
    EXPECT_TRUE(portal.calls().contains("bind stop CTRL+F3 停止录制")) << qPrintable(portal.calls());
    EXPECT_TRUE(program().errorText().contains(
        "hot keys: bound through the desktop's GlobalShortcuts portal (version 1)"));

    ASSERT_TRUE(portal.press("start-pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(1)) << qPrintable(barState());

    // The desktop delivers the keys now; an X grab firing as well would pause a second time.
    ASSERT_TRUE(x().key("ctrl+F1"));
    QThread::msleep(1500);
    EXPECT_TRUE(isRecording()) << "an X grab acted beside the desktop's shortcut";

    ASSERT_TRUE(portal.press("stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());
}

TEST_F(GlobalShortcutsPortalTest, ARefusedBindingShowsTheCommandsToBind) {
    const ShortcutsPortal portal(true);
    launchWith(portal);
    ASSERT_TRUE(waitFor([this] { return !hotKeyInfo().isEmpty(); }))
        << qPrintable(portal.calls());
    const Widget info = program().probe().named("label_hotkey_info");
    EXPECT_TRUE(info.text.startsWith("这个桌面不提供全局快捷键。")) << qPrintable(info.text);
    EXPECT_TRUE(info.text.contains("kestrova --start-pause")) << qPrintable(info.text);
    EXPECT_FALSE(info.hidden);
    EXPECT_FALSE(program().probe().named("tb_hotkey").enabled);
    EXPECT_TRUE(program().errorText().contains("the desktop refused the shortcuts (answer 1)"))
        << qPrintable(program().errorText());
}

}  // namespace
