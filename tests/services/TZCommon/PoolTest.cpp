#include "CommonFixture.h"
#include "MemBlock/GXMemPool.h"

namespace {

using Pools = CommonFixture;

// Runs in a process of its own, so both pools start with no idle nodes and node identity shows
// which pool a request was served from.
TEST_F(Pools, NodesComeFromAndGoBackToThePoolOfTheirKind) {
    GXMemNode* audio = common->gx_malloc(100, 1);
    GXMemNode* video = common->gx_malloc(100, 2);
    GXMemNode* other = common->gx_malloc(100, 3);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(audio->pool, video->pool);
    EXPECT_EQ(video->pool, other->pool);  // every kind but 1 shares the video pool
    EXPECT_EQ(audio->used, 100);
    EXPECT_GE(audio->total, 100);

    common->gx_free(audio, 1);
    common->gx_free(video, 2);
    common->gx_free(other, 3);

    // The audio pool holds only the audio node, the video pool the other two.
    EXPECT_EQ(common->gx_malloc(100, 1), audio);
    GXMemNode* firstVideo = common->gx_malloc(100, 2);
    GXMemNode* secondVideo = common->gx_malloc(100, 7);
    EXPECT_TRUE((firstVideo == video && secondVideo == other) ||
                (firstVideo == other && secondVideo == video));

    // A wrong kind does not move the node into the other pool.
    common->gx_free(audio, 2);
    GXMemNode* freshVideo = common->gx_malloc(100, 2);
    EXPECT_NE(freshVideo, audio);
    EXPECT_EQ(common->gx_malloc(100, 1), audio);

    for (GXMemNode* node : {firstVideo, secondVideo, freshVideo}) {
        common->gx_free(node, 2);
    }
    common->gx_free(audio, 1);
}

TEST_F(Pools, EmptyRequestsGetNoNodeAndNullIsIgnored) {
    EXPECT_EQ(common->gx_malloc(0, 1), nullptr);
    EXPECT_EQ(common->gx_malloc(-5, 2), nullptr);
    common->gx_free(nullptr, 1);
    common->gx_free(nullptr, 2);
}

}  // namespace
