// Pictures line up with the sound by capture time, whatever delay the frames meet on their way.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Feeder.h"
#include "GXAV.h"
#include "MediaProbe.h"
#include "RecordingHarness.h"
#include "SyntheticSource.h"

namespace e2e {
namespace {

// Frames reach the library 80 ms after they were grabbed, as they do behind the video mixer's
// queue, while the sound comes at once. Each picture must still show the frame grabbed nearest
// to the capture time of the sound it stands beside; counted in order of arrival instead, the
// pictures would trail the sound by the delay.
TEST_F(GXAVEndToEnd, StampedFramesStandBesideTheSoundCapturedWithThem) {
    FeedFormat format;
    format.frameRate = 25;
    format.audioBlockMs = 20;
    format.stampCaptures = true;
    format.videoDelayMs = 80;
    Feeder feeder(format);
    const std::string path = m_dir + "/sync.mp4";
    ASSERT_EQ(init(makeMovieInfo(path, format, &m_signals)), 1) << lastError();
    GXAV_Start(nullptr, 0);
    feeder.runFor(4000);
    ASSERT_EQ(GXAV_Stop(nullptr, 0), 1);
    EXPECT_EQ(feeder.nodesIdle(), feeder.nodesTaken());

    const MediaFacts facts = probeMedia(path, readCounter);
    ASSERT_TRUE(facts.opened) << facts.error;
    ASSERT_EQ(facts.counters.size(), facts.counterTimes.size());
    // Frame k was grabbed k frame intervals after the feed started; the sound at file time t was
    // captured t after the first audio sample. Grab time minus sound time, per picture, in ms,
    // once the first second has settled.
    const double intervalMs = 1000.0 / format.frameRate;
    std::vector<double> offsets;
    for (size_t i = 0; i < facts.counters.size(); ++i) {
        if (facts.counters[i] >= 0 && facts.counterTimes[i] >= 1.0) {
            offsets.push_back(facts.counters[i] * intervalMs - facts.counterTimes[i] * 1000.0);
        }
    }
    ASSERT_GT(offsets.size(), 40u);
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    const double median = offsets[offsets.size() / 2];
    // Both feeds start together and the first audio sample is one block older than its
    // hand-off, so the sound leads the grabs by one block (20 ms); half a frame interval either
    // way is the rule's rounding. Taken in order of arrival, the offset would be near -100 ms.
    EXPECT_NEAR(median, -format.audioBlockMs, intervalMs) << "median grab - sound offset";
}

// The video mixer hands over what it had queued when a recording starts, possibly a frame
// composed seconds earlier. The file must open with the screen as it was at the start.
TEST_F(GXAVEndToEnd, FrameGrabbedBeforeTheStartDoesNotOpenTheFile) {
    FeedFormat format;
    format.frameRate = 25;
    format.stampCaptures = true;
    Feeder feeder(format);
    const std::string path = m_dir + "/stale.mp4";
    ASSERT_EQ(init(makeMovieInfo(path, format, &m_signals)), 1) << lastError();
    GXAV_Start(nullptr, 0);
    constexpr int kStale = 700;  // the feeder's own frames count from 0
    GXMemNode* stale = feeder.takeVideoNode(kStale);
    stale->captureNs = gx_monotonic_ns() - 3000000000LL;
    ASSERT_EQ(GXAV_EncodeVideoFrame(nullptr, 0, stale, true), 1);
    feeder.runFor(1500);
    ASSERT_EQ(GXAV_Stop(nullptr, 0), 1);
    EXPECT_EQ(feeder.nodesIdle(), feeder.nodesTaken());

    const MediaFacts facts = probeMedia(path, readCounter);
    ASSERT_TRUE(facts.opened) << facts.error;
    ASSERT_FALSE(facts.counters.empty());
    EXPECT_EQ(std::count(facts.counters.begin(), facts.counters.end(), kStale), 0);
    EXPECT_GE(facts.counters.front(), 0);
    EXPECT_LT(facts.counters.front(), 5) << "the first picture is one of the first frames fed";
}

}  // namespace
}  // namespace e2e
