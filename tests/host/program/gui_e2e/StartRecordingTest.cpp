// The desktop entry's action "Record the screen now" (kestrova --start-recording): the window
// opens and the recording starts by itself, after the settings panel's count-down.

#include "GuiTest.h"
#include "MovieFile.h"

namespace {

using StartRecordingTest = GuiTest;

TEST_F(StartRecordingTest, TheWindowStartsRecordingWithoutAClick) {
    program().seed("SettingWidget/delay", 1);
    program().setArguments({"--start-recording"});
    ASSERT_TRUE(program().start()) << qPrintable(program().errorText());
    ASSERT_TRUE(waitFor([this] { return isRecording(); }, kLaunchMs)) << qPrintable(barState());
    ASSERT_TRUE(waitForElapsed(2)) << qPrintable(barState());

    ASSERT_TRUE(click("tb_stop"));
    ASSERT_TRUE(waitFor([this] { return isIdle() && !savedFolder().isEmpty(); }))
        << qPrintable(barState());
    const QStringList saved = movies(savedFolder());
    ASSERT_EQ(saved.size(), 1);
    const MovieFile movie = MovieFile::read(saved[0]);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_GT(movie.seconds, 1.0);
}

}  // namespace
