// The desktop notification after a recording, on a private session bus with a recording
// notification service: what it says, that its action opens the folder, that the Window menu's
// setting turns it off, and that a bus without a service changes nothing for the recording.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <utility>

#include "GuiTest.h"
#include "NotificationBus.h"
#include "TestDisplay.h"

namespace {

class NotificationTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(m_bus.running()) << "dbus-daemon did not start";
        m_busEnv = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS",
                                               m_bus.address().toUtf8().constData());
        // xdg-open as the program finds it on PATH: writes what it was asked to open.
        QDir(m_bin.path()).mkpath(".");
        QFile opener(m_bin.filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n")
                         .arg(openedLog())
                         .toUtf8());
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        const QByteArray path = (m_bin.path() + ":" + qEnvironmentVariable("PATH")).toUtf8();
        m_pathEnv = std::make_unique<ScopedEnv>("PATH", path.constData());
        program().seed("SettingWidget/delay", 1);
    }

    QString openedLog() const { return m_bin.filePath("opened.txt"); }
    QString opened() const {
        QFile file(openedLog());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }
    QString log() {
        QString text;
        const QDir dir(program().dataFolder() + "/log");
        for (const QString& name : dir.entryList({"Kestrova_*.log"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // Records about two seconds with the buttons; the new movie's path, empty on failure.
    QString recordTwoSeconds() {
        if (!click("tb_start_pause") || !waitFor([this] { return isRecording(); }) ||
            !waitForElapsed(2) || !click("tb_stop") ||
            !waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
            return QString();
        QStringList saved = movies(savedFolder());
        for (const QString& old : std::exchange(m_recorded, saved))
            saved.removeAll(old);
        return saved.size() == 1 ? saved[0] : QString();
    }

    NotificationBus m_bus;
    QTemporaryDir m_bin;
    std::unique_ptr<ScopedEnv> m_busEnv;
    std::unique_ptr<ScopedEnv> m_pathEnv;
    QStringList m_recorded;  // movies of the earlier recordings
};

TEST_F(NotificationTest, ASavedRecordingIsAnnouncedAndItsActionOpensTheFolder) {
    ASSERT_TRUE(m_bus.startService("open-folder")) << qPrintable(m_bus.errorText());
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    const QString movie = recordTwoSeconds();
    ASSERT_FALSE(movie.isEmpty()) << qPrintable(barState());

    ASSERT_TRUE(waitFor([this] { return !m_bus.notices().isEmpty(); }))
        << "no notification; log:\n" << qPrintable(log());
    const QJsonObject notice = m_bus.notices().first();
    EXPECT_EQ(m_bus.notices().size(), 1);
    EXPECT_EQ(notice["app_name"].toString(), "Kestrova");
    EXPECT_EQ(notice["app_icon"].toString(), "io.kestrova.Kestrova");
    EXPECT_EQ(notice["summary"].toString(), "录制已保存");
    const QString body = notice["body"].toString();
    EXPECT_TRUE(body.startsWith(QFileInfo(movie).fileName() + "\n")) << qPrintable(body);
    // Length and size as the file has them: "时长 0:02，大小 1.2 MB".
    EXPECT_TRUE(QRegularExpression("时长 0:0[1-4]，大小 [0-9.,]+ (kB|MB)$").match(body).hasMatch())
        << qPrintable(body);
    EXPECT_TRUE(notice["actions"].toArray().contains("open-folder"));
    EXPECT_EQ(notice["hints"].toObject()["desktop-entry"].toString(), "io.kestrova.Kestrova");

    // The service clicked "open-folder": xdg-open was asked for the movie's folder.
    ASSERT_TRUE(waitFor([this] { return !opened().isEmpty(); })) << "xdg-open was not run";
    EXPECT_EQ(QFileInfo(opened()).canonicalFilePath(),
              QFileInfo(QFileInfo(movie).absolutePath()).canonicalFilePath());
    EXPECT_TRUE(program().running()) << qPrintable(program().exitText());
}

TEST_F(NotificationTest, TheWindowMenusSettingTurnsThemOff) {
    program().seed("DesktopNotifications", false);
    ASSERT_TRUE(m_bus.startService("open-folder")) << qPrintable(m_bus.errorText());
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_FALSE(recordTwoSeconds().isEmpty()) << qPrintable(barState());

    // The end is logged whether or not a notice follows; give a notice the time it would take.
    ASSERT_TRUE(waitFor([this] { return log().contains("recording ended: "); }))
        << qPrintable(log());
    QThread::sleep(3);
    EXPECT_TRUE(m_bus.notices().isEmpty());
    EXPECT_TRUE(opened().isEmpty());
}

TEST_F(NotificationTest, ABusWithoutANotificationServiceChangesNothingForTheRecording) {
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_FALSE(recordTwoSeconds().isEmpty()) << qPrintable(barState());
    ASSERT_TRUE(waitFor([this] { return log().contains("desktop notification not shown"); }))
        << qPrintable(log());
    // The program goes on as before: a second recording works.
    ASSERT_FALSE(recordTwoSeconds().isEmpty()) << qPrintable(barState());
    EXPECT_TRUE(program().running()) << qPrintable(program().exitText());
}

}  // namespace
