// The control entry points: pause, repeated stops, an init that changes nothing, the audio-ahead
// offset, and the error text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <chrono>

#include "GX_AVManager.h"
#include "MemBlock/GXMemPool.h"

#include "MediaProbe.h"
#include "RecordingExpectations.h"
#include "RecordingHarness.h"

namespace e2e {
namespace {

using GXAVLifecycle = GXAVEndToEnd;

TEST_F(GXAVLifecycle, PauseDropsWhatArrivesAndTheFileSkipsThePausedSpan) {
    const std::string path = m_dir + "/paused.mp4";
    ASSERT_EQ(init(makeMovieInfo(path, m_format, &m_signals)), 1) << lastError();
    GXAV_Start(nullptr, 0);
    m_feeder.runFor(1000);

    GXAV_Pause(nullptr, 0);
    GXMemNode* video = m_feeder.takeVideoNode(0);
    GXMemNode* audio = m_feeder.takeAudioNode();
    const size_t idleVideo = m_feeder.videoPool().idleTotals().size();
    const size_t idleAudio = m_feeder.audioPool().idleTotals().size();
    EXPECT_EQ(GXAV_EncodeVideoFrame(nullptr, 0, video, true), 0);
    EXPECT_EQ(GXAV_EncodeAudioFrame(nullptr, 0, audio, false), 0);
    // Given back at once, not kept for later. (The encode thread may still give back nodes it
    // took before the pause, so the idle counts can only have grown by more.)
    EXPECT_GE(m_feeder.videoPool().idleTotals().size(), idleVideo + 1);
    EXPECT_GE(m_feeder.audioPool().idleTotals().size(), idleAudio + 1);

    const int queuedBeforePause = m_feeder.videoQueued();
    m_feeder.runFor(1000);
    EXPECT_EQ(m_feeder.videoQueued(), queuedBeforePause);
    EXPECT_GT(m_feeder.videoRefused(), 10);

    GXAV_Resume(nullptr, 0);
    m_feeder.runFor(1000);
    EXPECT_GT(m_feeder.videoQueued(), queuedBeforePause);
    ASSERT_EQ(GXAV_Stop(nullptr, 0), 1);

    const MediaFacts facts = probeMedia(path);
    ASSERT_TRUE(facts.opened) << facts.error;
    // Two seconds recorded around a one-second pause.
    EXPECT_NEAR(facts.durationSeconds, 2.0, 0.5);
    expectStreams(facts, m_format.width, m_format.height, m_format);
}

TEST_F(GXAVLifecycle, StopWithoutRecordingAndStopTwiceReturnOne) {
    EXPECT_EQ(GXAV_Stop(nullptr, 0), 1);
    ASSERT_EQ(init(makeMovieInfo(m_dir + "/twice.flv", m_format, &m_signals)), 1) << lastError();
    GXAV_Start(nullptr, 0);
    m_feeder.runFor(500);
    EXPECT_EQ(GXAV_Stop(nullptr, 0), 1);
    EXPECT_EQ(GXAV_Stop(nullptr, 0), 1);
    // Control calls without a recording do nothing.
    GXAV_Start(nullptr, 0);
    GXAV_Pause(nullptr, 0);
    GXAV_Resume(nullptr, 0);
    EXPECT_EQ(GXAV_EncodeVideoFrame(nullptr, 0, m_feeder.takeVideoNode(0), true), 0);
}

TEST_F(GXAVLifecycle, InitWithAnEmptyPathLeavesTheCurrentRecording) {
    const std::string path = m_dir + "/kept.mp4";
    ASSERT_EQ(init(makeMovieInfo(path, m_format, &m_signals)), 1) << lastError();
    std::strcpy(m_error, "untouched");
    EXPECT_EQ(init(makeMovieInfo("", m_format, &m_signals)), 0);
    EXPECT_STREQ(m_error, "untouched");

    GXAV_Start(nullptr, 0);
    m_feeder.runFor(1000);
    ASSERT_EQ(GXAV_Stop(nullptr, 0), 1);
    const MediaFacts facts = probeMedia(path);
    ASSERT_TRUE(facts.opened) << facts.error;
    EXPECT_GT(facts.video.packets, 10);
}

TEST_F(GXAVLifecycle, ErrorTextIsCutToTheBufferAndTerminated) {
    char text[12];
    std::memset(text, '#', sizeof(text));
    // No container matches the name: the format guess fails.
    const GX_MovieInfo info = makeMovieInfo(m_dir + "/movie.nocontainer", m_format, &m_signals);
    EXPECT_EQ(GXAV_init(nullptr, 0, 0, info, text, 8), 0);
    EXPECT_STREQ(text, "@ av_gu");
    EXPECT_EQ(text[8], '#') << "wrote beyond the given size";
}

struct OffsetCase {
    const char* name;
    bool beforeInit;
    double seconds;
    double expectedVideoLead;  // video end minus audio end
};

class AudioAhead : public GXAVEndToEnd, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(AudioAhead, ShiftsVideoAgainstAudioOnlyWhenARecordingExists) {
    const OffsetCase& c = GetParam();
    const std::string path = m_dir + "/offset.mp4";
    if (c.beforeInit) {
        GXAV_Audio_Faster_than_Video(nullptr, 0, c.seconds);
    }
    ASSERT_EQ(init(makeMovieInfo(path, m_format, &m_signals)), 1) << lastError();
    if (!c.beforeInit) {
        GXAV_Audio_Faster_than_Video(nullptr, 0, c.seconds);
    }
    GXAV_Start(nullptr, 0);
    m_feeder.runFor(2000);
    ASSERT_EQ(GXAV_Stop(nullptr, 0), 1);

    const MediaFacts facts = probeMedia(path);
    ASSERT_TRUE(facts.opened) << facts.error;
    expectStreams(facts, m_format.width, m_format.height, m_format, c.expectedVideoLead);
}

INSTANTIATE_TEST_SUITE_P(Offsets, AudioAhead,
                         ::testing::Values(OffsetCase{"before_init_is_ignored", true, 0.45, 0.0},
                                           OffsetCase{"after_init_leads_video", false, 0.45, 0.45}),
                         [](const ::testing::TestParamInfo<OffsetCase>& info) {
                             return std::string(info.param.name);
                         });

// A screen frame handed in is converted at once into the picture that waits for the encoder
// (3 MB at 1080p instead of 8) and goes back to its producer's pool before the call returns,
// even while the encoder is busy with an earlier frame.
TEST_F(GXAVLifecycle, AScreenFrameGoesBackToItsPoolAsSoonAsItIsHandedIn) {
    setenv(GX::GX_AVManager::kSlowVideoEnv, "400", 1);
    GX_MovieInfo info = makeMovieInfo(m_dir + "/busy.mp4", m_format, &m_signals);
    GX::GX_AVManager manager;
    const bool opened = manager.open(&info, nullptr, 0);
    unsetenv(GX::GX_AVManager::kSlowVideoEnv);
    ASSERT_TRUE(opened);
    manager.GX_Start();
    GXMemPool screen;
    const int bytes = m_format.width * m_format.height * 4;
    for (int i = 0; i < 2; ++i) {
        GXMemNode* frame = screen.gx_malloc(bytes);
        ASSERT_NE(frame, nullptr);
        std::memset(frame->data, 0x40 * (i + 1), bytes);
        frame->captureNs = gx_monotonic_ns();
        ASSERT_TRUE(manager.GX_writeVideo(frame)) << "frame " << i;
        EXPECT_EQ(screen.idleTotals().size(), 1u) << "frame " << i << " is back in its pool";
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / m_format.frameRate + 10));
    }
    EXPECT_EQ(manager.GX_Stop(), 1);
    EXPECT_GE(manager.counters().encoded, 1u);  // a frame still queued at the stop may go
}

}  // namespace
}  // namespace e2e
