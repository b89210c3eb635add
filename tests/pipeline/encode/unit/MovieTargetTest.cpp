// Composition of the output target from the folder, name and format or the URL and key.
#include <gtest/gtest.h>

#include "MovieTarget.h"

namespace {

// The folder, a "/", the name and the format are joined; the format brings its own dot. Non-ASCII
// names pass through unchanged.
TEST(MovieTarget, FileTargetJoinsFolderNameAndFormat) {
    EXPECT_EQ(MovieTarget::fileTarget("C:/rec", "a", ".mp4"), QStringLiteral("C:/rec/a.mp4"));
    EXPECT_EQ(MovieTarget::fileTarget("/home/u/视频", "录像", ".flv"),
              QStringLiteral("/home/u/视频/录像.flv"));
}

struct LiveCase {
    const char* url;
    const char* key;
    const char* target;
};

class LiveTargetTest : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveTargetTest, AppendsTheKeyWithOneSlash) {
    const LiveCase& c = GetParam();
    EXPECT_EQ(MovieTarget::liveTarget(QString::fromUtf8(c.url), QString::fromUtf8(c.key)),
              QString::fromUtf8(c.target));
}

// The key is joined with exactly one slash, whether or not the URL ends in one. An empty key gives
// the URL without a trailing slash.
INSTANTIATE_TEST_SUITE_P(
    Keys, LiveTargetTest,
    ::testing::Values(LiveCase{"rtmp://server/app/", "k", "rtmp://server/app/k"},
                      LiveCase{"rtmp://server/app", "k", "rtmp://server/app/k"},
                      LiveCase{"rtmp://server/app", "", "rtmp://server/app"},
                      LiveCase{"rtmp://server/app/", "", "rtmp://server/app"}));

// The scheme is matched without regard to case. A leading space and an empty string are both
// rejected.
TEST(MovieTarget, OnlyRtmpAddressesAreLiveTargets) {
    EXPECT_TRUE(MovieTarget::isRtmpUrl("rtmp://server/app"));
    EXPECT_TRUE(MovieTarget::isRtmpUrl("RTMP://server/app"));
    EXPECT_FALSE(MovieTarget::isRtmpUrl("http://server/app"));
    EXPECT_FALSE(MovieTarget::isRtmpUrl(" rtmp://server/app"));
    EXPECT_FALSE(MovieTarget::isRtmpUrl(""));
}

}  // namespace
