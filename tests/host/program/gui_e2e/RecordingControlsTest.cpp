// Start, count-down, pause, resume, stop and the timed recording, clicked on the real control
// bar; every recording is read back with ffprobe.

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

#include "GuiTest.h"
#include "MovieFile.h"

namespace {

using RecordingControlsTest = GuiTest;

// The text field inside the settings' recording-length box ("te_time").
Widget lengthText(const GuiProgram& program) {
    for (const Widget& w : program.probe().widgets()) {
        if (w.visible && w.path.endsWith("te_time/qt_spinbox_lineedit"))
            return w;
    }
    return {};
}

TEST_F(RecordingControlsTest, ClickStartCountsDownRecordsAndClickStopSavesTheMovie) {
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    shot("control-bar-idle");

    ASSERT_TRUE(click("tb_start_pause"));
    // The stored delay is the default three seconds: the overlay shows and the bar counts.
    ASSERT_TRUE(waitFor([this] { return stateText().startsWith("开始倒计时："); }))
        << qPrintable(barState());
    EXPECT_TRUE(countDownShown()) << "no count-down overlay on the screen";
    EXPECT_FALSE(widget("tb_start_pause").enabled) << "the bar must wait for the count-down";
    shot("count-down");

    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    EXPECT_EQ(stateText(), "已经开始中...");
    ASSERT_TRUE(waitForElapsed(3)) << qPrintable(barState());
    shot("recording");

    ASSERT_TRUE(click("tb_stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());
    const int elapsed = elapsedSeconds();
    const QString folder = savedFolder();
    EXPECT_EQ(QFileInfo(folder).canonicalFilePath(),
              QFileInfo(program().home()).canonicalFilePath())
        << "the default folder is the user's home";
    const QStringList saved = movies(folder);
    ASSERT_EQ(saved.size(), 1) << qPrintable(saved.join(' '));
    EXPECT_TRUE(QFileInfo(saved[0]).fileName().startsWith("TZ~")) << qPrintable(saved[0]);

    const MovieFile movie = MovieFile::read(saved[0], true);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.height, 1080);
    EXPECT_GT(movie.seconds, elapsed - 1.5) << "time display showed " << elapsed;
    EXPECT_LT(movie.seconds, elapsed + 2.5) << "time display showed " << elapsed;
    EXPECT_GT(movie.meanVolumeDb, -50.0) << "the tones are missing from the sound track";
    std::printf("clicked recording: %d s shown, %.2f s in the file, %.1f dB\n", elapsed,
                movie.seconds, movie.meanVolumeDb);
}

TEST_F(RecordingControlsTest, PauseFreezesTheElapsedTimeAndTheMovieLeavesThePauseOut) {
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(2)) << qPrintable(barState());

    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isPaused() && stateText() == "处于暂停中..."; }))
        << qPrintable(barState());
    shot("paused");
    const int atPause = elapsedSeconds();
    // The pause itself: the user waits with the recording paused.
    constexpr int kPauseSeconds = 5;
    QThread::sleep(kPauseSeconds);
    EXPECT_EQ(elapsedSeconds(), atPause) << "the time display ran on during the pause";
    EXPECT_TRUE(isPaused()) << qPrintable(barState());

    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    // Counting goes on from the paused value, not from zero.
    ASSERT_TRUE(waitFor([&] { return elapsedSeconds() > atPause; })) << qPrintable(barState());
    EXPECT_LE(elapsedSeconds(), atPause + 2);
    ASSERT_TRUE(waitForElapsed(atPause + 2)) << qPrintable(barState());

    ASSERT_TRUE(click("tb_stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());
    const int elapsed = elapsedSeconds();
    const QStringList saved = movies(savedFolder());
    ASSERT_EQ(saved.size(), 1);
    const MovieFile movie = MovieFile::read(saved[0]);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    // With the pause in it the movie would be about kPauseSeconds longer than the time shown.
    EXPECT_LT(movie.seconds, elapsed + kPauseSeconds / 2.0) << "time display showed " << elapsed;
    EXPECT_GT(movie.seconds, elapsed - 1.5) << "time display showed " << elapsed;
    std::printf("paused recording: %d s shown, %d s paused, %.2f s in the file\n", elapsed,
                kPauseSeconds, movie.seconds);
}

TEST_F(RecordingControlsTest, TimedRecordingOfFiveSecondsStopsByItself) {
    program().seed("SettingWidget/delay", 1);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(click("cb_timer", "设置"));
    ASSERT_TRUE(waitFor([this] { return widget("te_time").enabled; }));
    // The length box opens on its minutes; the seconds are the last two places of its text.
    const Widget length = lengthText(program());
    ASSERT_TRUE(length.found());
    ASSERT_TRUE(x().click(QPoint(length.rect.right() - 4, length.center().y())));
    // A step up and back selects the section, so typing replaces it.
    ASSERT_TRUE(x().key("Up"));
    ASSERT_TRUE(x().key("Down"));
    ASSERT_TRUE(x().type("05"));
    ASSERT_TRUE(waitFor([this] { return lengthText(program()).text == "00:00:05"; }))
        << qPrintable(lengthText(program()).text);
    shot("settings");
    ASSERT_TRUE(closeWindow("设置"));

    ASSERT_TRUE(click("tb_start_pause"));
    ASSERT_TRUE(waitFor([this] { return isRecording(); })) << qPrintable(barState());
    ASSERT_TRUE(waitFor([this] { return stateText().startsWith("剩下时间：00:00:0"); }))
        << qPrintable(barState());
    // Nobody clicks stop: the remaining time runs out.
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }, 60000))
        << qPrintable(barState());
    const int elapsed = elapsedSeconds();
    EXPECT_GE(elapsed, 4);
    EXPECT_LE(elapsed, 5);
    const QStringList saved = movies(savedFolder());
    ASSERT_EQ(saved.size(), 1);
    const MovieFile movie = MovieFile::read(saved[0]);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_GT(movie.seconds, 3.5);
    EXPECT_LT(movie.seconds, 7.0);
    std::printf("timed recording: %d s shown, %.2f s in the file\n", elapsed, movie.seconds);
}

}  // namespace
