// Live mode: the stream address typed into the settings, "直播" ticked on the control bar. A
// malformed address is refused with the "提示" box; a good one reaches nginx-rtmp, whose
// recording of the stream is read back with ffprobe.

#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <cstdio>

#include "GuiTest.h"
#include "MovieFile.h"
#include "RtmpServer.h"

namespace {

const QString kBadAddress = QStringLiteral("请正确填写串流地址: 注意要以 rtmp:// 开头");

QString findFile(const QString& folder, const QString& pattern) {
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

class LiveTest : public GuiTest {
protected:
    // Types the address (and key) on the settings' live tab and ticks "直播"; unless the file
    // is wanted too, unticks "存盘" (the two are chosen apart).
    bool chooseLive(const QString& url, const QString& key, bool saveToo = false) {
        return openSettings() && clickText("Tab", "网络直播") && typeInto("le_url", url) &&
               typeInto("le_pwd", key) && click("cb_live") &&
               waitFor([this] { return widget("cb_live").checked && widget("cb_local").checked; }) &&
               (saveToo || (click("cb_local") && waitFor([this] {
                                return widget("cb_live").checked && !widget("cb_local").checked;
                            })));
    }
};

TEST_F(LiveTest, AnAddressThatIsTooShortOrNotRtmpIsRefused) {
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    // "rtmp://" and two more letters is one too short; the prefix is case-sensitive.
    bool first = true;
    for (const QString& url : {QStringLiteral("rtmp://ab"), QStringLiteral("RTMP://example/live"),
                               QStringLiteral("http://example/live")}) {
        SCOPED_TRACE(qPrintable(url));
        if (first)
            ASSERT_TRUE(chooseLive(url, "k"));
        else
            ASSERT_TRUE(typeInto("le_url", url));
        first = false;
        ASSERT_TRUE(click("tb_start_pause"));
        ASSERT_TRUE(waitFor([this] { return messageBoxShown("提示", kBadAddress); }))
            << qPrintable(barState());
        EXPECT_FALSE(x().windows("^提示$").isEmpty()) << "no window titled 提示 on the X server";
        EXPECT_TRUE(isIdle()) << qPrintable(barState());
        EXPECT_EQ(stateText(), "已经准备就绪...");
        ASSERT_TRUE(clickText("QPushButton", "确定"));
        ASSERT_TRUE(waitFor([this] { return !window("提示").found(); }));
    }
    EXPECT_TRUE(movies(program().home()).isEmpty());
}

TEST_F(LiveTest, StreamsToAnRtmpServer) {
    RtmpServer server;
    ASSERT_TRUE(server.running()) << "nginx-rtmp did not start";
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(chooseLive(server.url(), "gui"));
    ASSERT_TRUE(closeWindow("设置"));

    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(3)) << qPrintable(barState());
    ASSERT_TRUE(click("tb_stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle(); })) << qPrintable(barState());
    // A live recording saves nothing, so the bar says nothing about a folder.
    EXPECT_EQ(stateText(), "已经准备就绪...");
    EXPECT_TRUE(movies(program().home()).isEmpty());
    server.stop();  // closes what nginx recorded

    const QString received = findFile(server.recordings(), "gui*.flv");
    ASSERT_FALSE(received.isEmpty()) << "nginx recorded nothing";
    const MovieFile movie = MovieFile::read(received);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.height, 1080);
    EXPECT_GT(movie.seconds, 1.5);
    std::printf("streamed: %.2f s received by nginx\n", movie.seconds);
}

// A timed recording (its remaining time rewrites the state text every second) streams to a
// server that stalls: the reconnect stays on the bar beside the time while the server is
// stopped, and once it runs again the bar says the stream is back.
TEST_F(LiveTest, AReconnectStaysOnTheBarWhileTheTimeRuns) {
    RtmpServer server;
    ASSERT_TRUE(server.running()) << "nginx-rtmp did not start";
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(chooseLive(server.url(), "stall"));
    ASSERT_TRUE(click("cb_timer") && waitFor([this] { return widget("cb_timer").checked; }));
    ASSERT_TRUE(closeWindow("设置"));

    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(2)) << qPrintable(barState());
    const qint64 worker = server.workerPid();
    ASSERT_GT(worker, 0);
    ::kill(static_cast<pid_t>(worker), SIGSTOP);
    const auto reconnecting = [this] {
        const QString text = stateText();
        return text.startsWith("剩下时间：") && text.contains("重新连接...");
    };
    const bool noticed = waitFor(reconnecting);
    // Three more seconds of remaining time later, it is still there.
    const int then = elapsedSeconds();
    const bool ticked = waitForElapsed(then + 3);
    const bool stays = reconnecting();
    const QString seen = stateText();
    ::kill(static_cast<pid_t>(worker), SIGCONT);
    EXPECT_TRUE(noticed) << qPrintable(stateText());
    EXPECT_TRUE(ticked) << qPrintable(barState());
    EXPECT_TRUE(stays) << qPrintable(seen);
    EXPECT_TRUE(waitFor([this] { return stateText().contains("直播已重新连接"); }, 60000))
        << qPrintable(stateText());
    ASSERT_TRUE(click("tb_stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle(); })) << qPrintable(barState());
    server.stop();
}

// Both ticked: one recording is streamed and saved; the bar names the folder afterwards.
TEST_F(LiveTest, StreamsAndSavesTheSameRecording) {
    RtmpServer server;
    ASSERT_TRUE(server.running()) << "nginx-rtmp did not start";
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(chooseLive(server.url(), "both", true));
    ASSERT_TRUE(closeWindow("设置"));

    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(3)) << qPrintable(barState());
    ASSERT_TRUE(click("tb_stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());
    server.stop();

    const QStringList saved = movies(savedFolder());
    ASSERT_EQ(saved.size(), 1);
    const MovieFile file = MovieFile::read(saved[0]);
    const QString received = findFile(server.recordings(), "both*.flv");
    ASSERT_FALSE(received.isEmpty()) << "nginx recorded nothing";
    const MovieFile streamed = MovieFile::read(received);
    // One encode: the file has the stream's picture.
    EXPECT_EQ(file.videoCodec, "h264");
    EXPECT_EQ(file.width, streamed.width);
    EXPECT_EQ(file.height, streamed.height);
    EXPECT_GT(file.seconds, 1.5);
    EXPECT_GT(streamed.seconds, 1.5);
    std::printf("both: file %.2f s, stream %.2f s\n", file.seconds, streamed.seconds);
}

}  // namespace
