// The loaded watermark composed by the real MixImages onto frames of a stand-in back item: its
// text must land inside its scene rectangle and nowhere else.
#include <gtest/gtest.h>

#include <QGraphicsItem>

#include "FakeItem.h"
#include "Frames.h"
#include "LoadedPlugin.h"
#include "MixImages.h"
#include "Pixels.h"
#include "TestCommon.h"

namespace {

constexpr int kW = 320, kH = 200;
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kWhite = 0xffffff;

struct Placement {
    const char* name;
    QRect rect;
};

class CompositionTest : public ::testing::TestWithParam<Placement> {
protected:
    void SetUp() override {
        ASSERT_NE(p.item, nullptr) << "PKSTextItem.so did not load";
        images.setCommon(&common);
        images.initMix(kW, kH);
        images.addIItem(&back);
        images.addIItem(p.item);
    }
    void TearDown() override {
        images.initMix(kW, kH);  // gives the queued frames back
    }

    // Hands the mixer one black frame and returns it, composed (still queued, still valid).
    GXMemNode* composeOne() {
        GXMemNode* frame = Frames::make(common, kW, kH, kBlack);
        images.setBack(frame);
        return frame;
    }

    LoadedPlugin& p = LoadedPlugin::get();
    TestCommon common;
    MixImages images;
    FakeItem back{QStringLiteral("back"), QRectF(0, 0, kW, kH), kBlack, QSize(kW, kH), true};
};

TEST_P(CompositionTest, TextLandsInsideTheSceneRectangleOnly) {
    const QRect rect = GetParam().rect;
    p.item->setRect(rect);
    ASSERT_EQ(p.item->rectFromScene(), QRectF(rect));

    GXMemNode* frame = composeOne();
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(Pixels::countInFrame(frame, kW, rect, kWhite), 20);
    EXPECT_EQ(Pixels::changedOutside(frame, kW, kH, rect, kBlack), 0);
}

INSTANTIATE_TEST_SUITE_P(Placements, CompositionTest,
                         ::testing::Values(Placement{"TopLeft", QRect(0, 0, 160, 40)},
                                           Placement{"Middle", QRect(100, 80, 120, 36)},
                                           Placement{"BottomRight", QRect(200, 150, 120, 50)}),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CompositionTest, MovingTheItemMovesTheTextInTheNextFrame) {
    const QRect first(10, 10, 140, 40);
    p.item->setRect(first);
    GXMemNode* before = composeOne();

    // A drag in the preview moves the graphics item; the mixer must follow it.
    p.item->item()->setPos(150, 120);
    const QRect second(150, 120, 140, 40);
    GXMemNode* after = composeOne();

    EXPECT_GT(Pixels::countInFrame(before, kW, first, kWhite), 20);
    EXPECT_EQ(Pixels::changedOutside(before, kW, kH, first, kBlack), 0);
    EXPECT_GT(Pixels::countInFrame(after, kW, second, kWhite), 20);
    EXPECT_EQ(Pixels::changedOutside(after, kW, kH, second, kBlack), 0);
}

}  // namespace
