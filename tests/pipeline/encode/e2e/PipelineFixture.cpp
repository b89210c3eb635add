/*
 * Shares one LoadedRecorder across all tests of the program and, for each test, puts a paint
 * client over the default capture rectangle, parks the pointer and clears the bus. record() must
 * go publish, startScreen, startRecording, run, stopRecording, stopScreen in that order before the
 * file is read back.
 */
#include "PipelineFixture.h"

LoadedRecorder* PipelineFixture::s_recorder = nullptr;

void PipelineFixture::SetUpTestSuite() {
    if (!s_recorder)
        s_recorder = new LoadedRecorder;  // lives as long as the plug-ins that point into it
}

void PipelineFixture::SetUp() {
    ASSERT_TRUE(s_recorder->loaded()) << s_recorder->error().toStdString();
    const QRect area = PipelineSettings().movieRect;
    m_client = std::make_unique<PaintClient>(area.x(), area.y(), area.width(), area.height());
    ASSERT_TRUE(m_client->ready());
    // With the default rectangle at (200, 150), kPointer (100, 60) puts the pointer at screen
    // (300, 210).
    m_display.warpPointer(area.x() + kPointer.x, area.y() + kPointer.y);
    // Bus counts start at zero for each test but add up over several record() calls in one test,
    // so two cycles see a count of 2.
    s_recorder->bus().clear();
}

void PipelineFixture::TearDown() {
    // Whatever happened: the library, the mixers and the grabber stopped and joined.
    s_recorder->stopRecording();
    s_recorder->stopScreen();
}

std::unique_ptr<RecordedMedia> PipelineFixture::record(const PipelineSettings& settings, int ms) {
    s_recorder->publish(settings);
    s_recorder->startScreen();
    // When INIT is refused the screen item is left grabbing; TearDown stops it.
    if (!s_recorder->startRecording())
        return nullptr;
    LoadedRecorder::runFor(ms);
    s_recorder->stopRecording();
    s_recorder->stopScreen();
    return std::make_unique<RecordedMedia>(
        s_recorder->outputFile().toStdString(),
        std::vector<ProbePoint>{kRed, kGreen, kBlue, kWhite, kCounter, kCursorCentre}, kAudioRate);
}
