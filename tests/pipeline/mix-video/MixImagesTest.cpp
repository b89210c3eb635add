// Composition, item list and frame slot of the video mixer, driven directly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FakeItem.h"
#include "Frames.h"
#include "MixImages.h"
#include "TestCommon.h"

namespace {

constexpr int kW = 64, kH = 48;
constexpr QRgb kBackColour = 0x202020;
constexpr QRgb kRed = 0xff0000, kGreen = 0x00ff00;

class MixImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_images.setCommon(&m_common);
        m_images.initMix(kW, kH);
        m_images.addIItem(&m_back);
    }

    // Hands over one frame of the back colour; the slot keeps owning it.
    GXMemNode* compose() {
        GXMemNode* frame = Frames::make(m_common, kW, kH, kBackColour);
        m_images.setBack(frame);
        return frame;
    }

    TestCommon m_common;
    MixImages m_images;  // after m_common: gives its frame back before the pool goes
    // The back item's own picture is cyan: it must never show up in a frame.
    FakeItem m_back{"back", QRectF(0, 0, kW, kH), 0x00ffff, QSize(kW, kH), true};
};

struct OverlayCase {
    const char* name;
    qreal opacity;
    bool hasImage;
    bool drawn;
};

class OverlayDrawing : public MixImagesTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OverlayDrawing, IsDrawnScaledIntoItsSceneRectangleOnlyWhenItTakesPart) {
    const OverlayCase c = GetParam();
    // A 2 × 2 picture stretched over 20 × 12 frame pixels at (10, 8).
    FakeItem overlay("overlay", QRectF(10, 8, 20, 12), kRed, QSize(2, 2));
    overlay.setOpacity(c.opacity);
    if (!c.hasImage)
        overlay.setNoImage();
    m_images.addIItem(&overlay);

    GXMemNode* frame = compose();

    const QRgb inside = c.drawn ? kRed : kBackColour;
    EXPECT_EQ(Frames::at(frame, kW, 10, 8), inside);
    EXPECT_EQ(Frames::at(frame, kW, 29, 19), inside);
    EXPECT_EQ(Frames::at(frame, kW, 20, 14), inside);
    EXPECT_EQ(Frames::at(frame, kW, 9, 8), kBackColour);
    EXPECT_EQ(Frames::at(frame, kW, 30, 8), kBackColour);
    EXPECT_EQ(Frames::at(frame, kW, 10, 20), kBackColour);
    EXPECT_EQ(Frames::at(frame, kW, 10, 7), kBackColour);
    if (c.opacity <= MixImages::kMinOpacity) {
        EXPECT_EQ(overlay.imageCalls.load(), 0) << "a faded item is not asked for its picture";
    }
    EXPECT_EQ(m_back.imageCalls.load(), 0) << "the back item is never drawn";
    m_images.removeIItem(&overlay);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayDrawing,
    ::testing::Values(OverlayCase{"opaque", 1.0, true, true},
                      OverlayCase{"justAboveThreshold", 0.91, true, true},
                      OverlayCase{"atThreshold", 0.9, true, false},
                      OverlayCase{"hidden", 0.2, true, false},
                      OverlayCase{"noPicture", 1.0, false, false}),
    [](const ::testing::TestParamInfo<OverlayCase>& info) { return info.param.name; });

TEST_F(MixImagesTest, FrameWithOnlyTheBackItemLeavesUnchanged) {
    GXMemNode* frame = compose();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(Frames::at(frame, kW, x, y), kBackColour) << x << "," << y;
}

TEST_F(MixImagesTest, LaterItemsAreDrawnOnTopAndRemovalTakesEveryEntry) {
    FakeItem lower("lower", QRectF(0, 0, 20, 20), kRed);
    FakeItem upper("upper", QRectF(10, 10, 20, 20), kGreen);
    m_images.addIItem(&lower);
    m_images.addIItem(&upper);
    m_images.addIItem(&upper);

    GXMemNode* first = compose();
    EXPECT_EQ(Frames::at(first, kW, 5, 5), kRed);
    EXPECT_EQ(Frames::at(first, kW, 15, 15), kGreen);

    m_images.removeIItem(&upper);
    EXPECT_EQ(m_images.items(), (QList<IItem*>{&m_back, &lower}));
    GXMemNode* second = compose();
    EXPECT_EQ(Frames::at(second, kW, 15, 15), kRed);
    EXPECT_EQ(Frames::at(second, kW, 25, 25), kBackColour);
}

TEST_F(MixImagesTest, GrabRequestsGoToOverlaysInOrderThenTheBackItemSkippingFadedOnes) {
    std::vector<QString> order;
    FakeItem a("a", QRectF(0, 0, 4, 4), kRed);
    FakeItem faded("faded", QRectF(0, 0, 4, 4), kRed);
    FakeItem b("b", QRectF(0, 0, 4, 4), kRed);
    faded.setOpacity(0.5);
    for (FakeItem* item : {&m_back, &a, &faded, &b}) {
        item->onGrab = [&order, item] { order.push_back(item->name); };
        if (item != &m_back)
            m_images.addIItem(item);
    }
    m_images.grab_image();
    EXPECT_EQ(order, (std::vector<QString>{"a", "b", "back"}));
}

struct TakeCase {
    const char* name;
    bool handedOverBeforeTheRequest;
    std::int64_t grabbedNsBeforeTheRequest;  // 0: not stamped
    bool handedOut;
};

class TakeBack : public MixImagesTest, public ::testing::WithParamInterface<TakeCase> {};

// Only a frame handed over since the request leaves: one from before it (for an earlier request
// it came too late for) would put every later picture one frame behind. The grab time does not
// decide: the portal stamps a picture with its arrival, before the request that takes it.
TEST_P(TakeBack, HandsOutOnlyAFrameHandedOverSinceTheRequest) {
    const TakeCase& c = GetParam();
    GXMemNode* frame = nullptr;
    if (c.handedOverBeforeTheRequest) {
        frame = compose();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a clock step apart
    }
    const std::int64_t requestedNs = gx_monotonic_ns();
    if (!c.handedOverBeforeTheRequest) {
        frame = Frames::make(m_common, kW, kH, kBackColour);
        frame->captureNs = c.grabbedNsBeforeTheRequest ? requestedNs - c.grabbedNsBeforeTheRequest
                                                       : 0;
        m_images.setBack(frame);
    }
    GXNodeHandle out = m_images.takeBack(requestedNs, gx_monotonic_ns());
    EXPECT_EQ(out.get(), c.handedOut ? frame : nullptr);
    EXPECT_EQ(m_images.queuedCount(), 0) << "a stale frame goes home, not back in the slot";
    m_images.giveBack(std::move(out));
    EXPECT_EQ(m_common.outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeBack,
    ::testing::Values(TakeCase{"HandedOverBefore", true, 0, false},
                      TakeCase{"HandedOverAfter", false, 0, true},
                      TakeCase{"HandedOverAfterButGrabbedBefore", false, 20'000'000, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixImagesTest, ANewerFrameReplacesTheWaitingOneWhichGoesHome) {
    GXMemNode* older = compose();
    GXMemNode* newer = compose();
    EXPECT_NE(older, newer);
    EXPECT_EQ(m_images.queuedCount(), 1);
    EXPECT_EQ(m_common.outstanding(), 1);
    GXNodeHandle out = m_images.takeBack(0, gx_monotonic_ns());
    EXPECT_EQ(out.get(), newer);
    m_images.giveBack(std::move(out));
}

TEST_F(MixImagesTest, WakeEndsAWaitForAFrame) {
    std::thread waker([this] { m_images.wake(); });
    // Without the wake this would wait a minute.
    GXNodeHandle out = m_images.takeBack(0, gx_monotonic_ns() + 60'000'000'000);
    waker.join();
    EXPECT_EQ(out, nullptr);
}

TEST_F(MixImagesTest, InitMixGivesTheWaitingFrameBackToItsPool) {
    compose();
    EXPECT_EQ(m_common.outstanding(), 1);
    m_images.initMix(kW / 2, kH / 2);
    EXPECT_EQ(m_images.queuedCount(), 0);
    EXPECT_EQ(m_common.outstanding(), 0);
    EXPECT_EQ(m_common.ownPool()->idleTotals().size(), 1u);
}

TEST_F(MixImagesTest, WithoutCommonServicesDroppedFramesGoToTheirOwnPool) {
    m_images.setCommon(nullptr);
    compose();
    m_images.dropQueued();
    EXPECT_EQ(m_common.ownPool()->idleTotals().size(), 1u);
}

TEST_F(MixImagesTest, FrameSmallerThanTheAnnouncedSizeIsQueuedUnpainted) {
    FakeItem overlay("overlay", QRectF(0, 0, kW, kH), kRed);
    m_images.addIItem(&overlay);
    // Half the rows: painting at the announced size would write past the buffer's end.
    GXMemNode* half = Frames::make(m_common, kW, kH / 2, kBackColour);
    m_images.setBack(half);
    EXPECT_EQ(m_images.queuedCount(), 1);
    EXPECT_EQ(Frames::at(half, kW, 0, 0), kBackColour);
    EXPECT_EQ(overlay.imageCalls.load(), 0);
    m_images.removeIItem(&overlay);
}

// The grabber and mixer threads compose and ask for pictures while the message thread adds and
// removes overlays. Once removeIItem has returned, the item must never be touched again (its
// owner may delete it), and no frame may be lost.
TEST(MixImagesConcurrency, RemovedItemIsNeverUsedWhileCompositionRuns) {
    constexpr int kSize = 16, kChanges = 3000;
    TestCommon common;
    MixImages images;
    images.setCommon(&common);
    images.initMix(kSize, kSize);
    FakeItem back("back", QRectF(0, 0, kSize, kSize), kRed, QSize(2, 2), true);
    FakeItem steady("steady", QRectF(0, 0, 8, 8), kGreen);
    FakeItem coming("coming", QRectF(4, 4, 8, 8), kRed);
    images.addIItem(&back);
    images.addIItem(&steady);

    std::atomic<bool> done{false};
    std::atomic<int> composed{0};
    std::thread composer([&] {
        while (!done.load()) {
            images.setBack(Frames::make(common, kSize, kSize, kBackColour));
            images.giveBack(images.takeBack(0, gx_monotonic_ns()));
            ++composed;
        }
    });
    std::thread requester([&] {
        while (!done.load())
            images.grab_image();
    });

    for (int i = 0; i < kChanges; ++i) {
        coming.retired.store(false);
        images.addIItem(&coming);
        images.removeIItem(&coming);
        coming.retired.store(true);
    }
    // The composer must have overlapped the changes at least a little.
    while (composed.load() < 100)
        std::this_thread::yield();
    done.store(true);
    composer.join();
    requester.join();

    EXPECT_EQ(coming.usesAfterRetire.load(), 0);
    EXPECT_EQ(images.items(), (QList<IItem*>{&back, &steady}));
    images.dropQueued();
    EXPECT_EQ(common.outstanding(), 0);
}

}  // namespace
