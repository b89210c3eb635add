/*
 * Turns the facts probed from a recording that has been read back into gtest checks. expectStreams
 * checks the stream kinds, codecs, H.264 profile, size, frame and sample rates and channel count.
 * It then tests how far video ends after audio against the window that pacingBounds derives from
 * the feed format. expectCountersInOrder checks the counters read from the decoded frames.
 */
#include "RecordingExpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace e2e {

LeadBounds pacingBounds(const FeedFormat& format) {
    // Worked example: at 30 fps and 48000 Hz, interval is about 0.0333 s and audioFrame is
    // 1024/48000, about 0.0213 s. That gives lo of about -0.0547 s and hi of about 0.0880 s.
    const double interval = 1.0 / format.frameRate;
    const double audioFrame = 1024.0 / format.sampleRate;
    return LeadBounds{-(interval + audioFrame), 2 * interval + audioFrame};
}

void expectStreams(const MediaFacts& facts, int width, int height, const FeedFormat& format,
                   double videoLead) {
    // ASSERT rather than EXPECT: without both streams, the field checks below would read facts of
    // an absent stream.
    ASSERT_TRUE(facts.video.present);
    ASSERT_TRUE(facts.audio.present);
    EXPECT_EQ(facts.video.codecId, AV_CODEC_ID_H264);
    EXPECT_TRUE(isH264Baseline(facts.video.profile)) << "profile " << facts.video.profile;
    EXPECT_EQ(facts.video.width, width);
    EXPECT_EQ(facts.video.height, height);
    // The frame rate is measured from the file, so it only has to land within half a frame per
    // second of the feed's rate.
    EXPECT_NEAR(facts.video.frameRate, format.frameRate, 0.5);
    EXPECT_EQ(facts.audio.codecId, AV_CODEC_ID_AAC);
    EXPECT_EQ(facts.audio.sampleRate, format.sampleRate);
    EXPECT_EQ(facts.audio.channels, format.channels);
    const LeadBounds bounds = pacingBounds(format);
    // Example: video ends at 10.05 s, audio at 10.00 s and videoLead is 0, so lead is 0.05. That
    // lies inside the 30 fps / 48 kHz window above.
    const double lead = facts.video.endSeconds - facts.audio.endSeconds - videoLead;
    EXPECT_GE(lead, bounds.lo) << "video ends at " << facts.video.endSeconds << " s, audio at "
                               << facts.audio.endSeconds << " s";
    EXPECT_LE(lead, bounds.hi) << "video ends at " << facts.video.endSeconds << " s, audio at "
                               << facts.audio.endSeconds << " s";
}

void expectCountersInOrder(const MediaFacts& facts, size_t minDistinct) {
    ASSERT_FALSE(facts.counters.empty());
    EXPECT_TRUE(std::is_sorted(facts.counters.begin(), facts.counters.end()))
        << "decoded frames are out of order";
    // Order and variety are checked separately: repeated counters pass is_sorted, but any decrease
    // fails it, and the set counts only the different values.
    const std::set<int> distinct(facts.counters.begin(), facts.counters.end());
    EXPECT_GE(distinct.size(), minDistinct);
}

}  // namespace e2e
