// What the grabber copies: the client's colours at known places in B, G, R order, a new picture
// on every grab while the client repaints, black beyond the screen, the same without MIT-SHM.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "GrabX11.h"
#include "PaintClient.h"
#include "TestDisplay.h"
#include "XvfbEnvironment.h"
#include "XvfbServer.h"

namespace {

// Client window at (200, 150), 200 × 160: quadrants of 100 × 80; counter block 16 × 16 at
// (292, 222). Captured with a 20-pixel margin of root window around it.
constexpr int kCapX = 180, kCapY = 130, kCapW = 260, kCapH = 200;

struct Sample {
    int x, y;  // frame coordinates
    std::uint32_t rgb;
};

void expectSamples(const std::uint8_t* frame, int width, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) {
        EXPECT_EQ(rgbAt(frame, width, s.x, s.y), s.rgb)
            << "at frame " << s.x << "," << s.y << std::hex << " expected " << s.rgb;
    }
}

const std::vector<Sample> kQuadrants = {
    {40, 40, PaintClient::kRed},   {180, 40, PaintClient::kGreen},
    {40, 150, PaintClient::kBlue}, {180, 150, PaintClient::kWhite},
    {20, 20, PaintClient::kRed},   {219, 179, PaintClient::kWhite},  // the window's corners
};

std::uint32_t counterIn(const std::uint8_t* frame) {
    return rgbAt(frame, kCapW, 120, 100);
}

class GrabX11PixelsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_client.ready()); }
    PaintClient m_client{200, 150, 200, 160};
};

TEST_F(GrabX11PixelsTest, CopiesTheClientsColoursInBgrOrder) {
    GrabX11 grabber(kCapX, kCapY, kCapW, kCapH, false);
    ASSERT_TRUE(grabber.isReady()) << grabber.errorText();
    EXPECT_TRUE(grabber.usesShm()) << grabber.fallbackReason();
    EXPECT_EQ(grabber.frameBytes(), kCapW * kCapH * 4);

    const std::uint8_t* frame = grabber.grab();
    ASSERT_NE(frame, nullptr) << grabber.errorText();
    expectSamples(frame, kCapW, kQuadrants);
    // Byte order spelled out once: red is B 0, G 0, R 255.
    const std::uint8_t* red = frame + (40 * kCapW + 40) * 4;
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(grabber.errorText(), "");
}

TEST_F(GrabX11PixelsTest, EveryGrabShowsTheClientsLatestPicture) {
    GrabX11 grabber(kCapX, kCapY, kCapW, kCapH, false);
    ASSERT_TRUE(grabber.isReady()) << grabber.errorText();
    std::uint32_t last = counterIn(grabber.grab());
    ASSERT_GT(last, 0u);
    // The client repaints its counter all the time; over a few changes, each grab shows a
    // counter at least as new as the one before, and it moves on.
    int changes = 0;
    for (int i = 0; i < 20000 && changes < 3; ++i) {
        const std::uint8_t* frame = grabber.grab();
        ASSERT_NE(frame, nullptr);
        const std::uint32_t now = counterIn(frame);
        ASSERT_GE(now, last);
        if (now != last)
            ++changes;
        last = now;
        expectSamples(frame, kCapW, {kQuadrants[0], kQuadrants[3]});
    }
    EXPECT_EQ(changes, 3);
}

// Clients in the top-left and bottom-right corners of the screen, 100 × 100 each, quadrants of
// 50 × 50.
class GrabBeyondScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_topLeft.ready());
        ASSERT_TRUE(m_bottomRight.ready());
    }
    PaintClient m_topLeft{0, 0, 100, 100};
    PaintClient m_bottomRight{1820, 980, 100, 100};
};

struct BeyondCase {
    const char* name;
    int x, y, width, height;
    std::vector<Sample> samples;
};

// Every pixel outside the on-screen part must be black.
void expectBlackOffScreen(const std::uint8_t* frame, const BeyondCase& c) {
    int wrong = 0;
    for (int fy = 0; fy < c.height; ++fy) {
        for (int fx = 0; fx < c.width; ++fx) {
            const int rx = c.x + fx, ry = c.y + fy;
            const bool onScreen =
                rx >= 0 && ry >= 0 && rx < XvfbServer::kWidth && ry < XvfbServer::kHeight;
            if (!onScreen && rgbAt(frame, c.width, fx, fy) != 0)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "off-screen pixels that are not black";
}

const BeyondCase kBeyondCases[] = {
    {"past_bottom_right",
     1850,
     1000,
     200,
     200,
     {{5, 5, PaintClient::kRed},
      {30, 5, PaintClient::kGreen},
      {5, 45, PaintClient::kBlue},
      {40, 70, PaintClient::kWhite},
      {69, 0, PaintClient::kGreen},
      {69, 79, PaintClient::kWhite},
      {70, 0, 0},
      {0, 80, 0},
      {199, 199, 0}}},
    {"before_top_left",
     -30,
     -20,
     140,
     130,
     {{30, 20, PaintClient::kRed},
      {90, 30, PaintClient::kGreen},
      {40, 80, PaintClient::kBlue},
      {95, 85, PaintClient::kWhite},
      {29, 20, 0},
      {30, 19, 0},
      {0, 0, 0}}},
    {"wider_than_screen",
     -10,
     0,
     1940,
     60,
     {{10, 10, PaintClient::kRed}, {70, 10, PaintClient::kGreen}, {0, 10, 0}, {1939, 10, 0}}},
    {"right_of_screen", 2000, 0, 50, 50, {{0, 0, 0}, {49, 49, 0}}},
    {"above_left_of_screen", -100, -100, 50, 50, {{0, 0, 0}, {49, 49, 0}}},
};

TEST_F(GrabBeyondScreenTest, OverlapIsGrabbedAndTheRestIsBlack) {
    for (const BeyondCase& c : kBeyondCases) {
        SCOPED_TRACE(c.name);
        GrabX11 grabber(c.x, c.y, c.width, c.height, false);
        ASSERT_TRUE(grabber.isReady()) << grabber.errorText();
        for (int round = 0; round < 2; ++round) {  // the second grab reuses the buffer
            const std::uint8_t* frame = grabber.grab();
            ASSERT_NE(frame, nullptr) << grabber.errorText();
            expectSamples(frame, c.width, c.samples);
            expectBlackOffScreen(frame, c);
        }
    }
}

// The cursor ends at the screen's edge like the screen does: with the pointer in the screen's
// bottom-right corner, the part of the cursor image beyond the edge is not drawn.
TEST_F(GrabBeyondScreenTest, CursorIsNotDrawnBeyondTheScreen) {
    TestDisplay display;
    ASSERT_TRUE(display.connected());
    display.warpPointer(1918, 1078);  // cursor image spans 1916..1923 × 1075..1082
    const BeyondCase c{"corner", 1850, 1000, 200, 200, {}};
    GrabX11 grabber(c.x, c.y, c.width, c.height, true);
    ASSERT_TRUE(grabber.isReady()) << grabber.errorText();
    const std::uint8_t* frame = grabber.grab();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(rgbAt(frame, c.width, 66, 75), PaintClient::kCursorColour);  // on screen
    EXPECT_EQ(rgbAt(frame, c.width, 69, 79), PaintClient::kCursorColour);
    expectBlackOffScreen(frame, c);
    display.warpPointer(960, 540);
}

// Without MIT-SHM the grabber reads with plain GetImage and gives the same frames.
TEST(GrabWithoutShmTest, FallsBackToGetImage) {
    XvfbServer server(false);
    ASSERT_TRUE(server.started());
    ScopedEnv display("DISPLAY", server.display().c_str());
    PaintClient client(200, 150, 200, 160);
    ASSERT_TRUE(client.ready());

    GrabX11 grabber(kCapX, kCapY, kCapW, kCapH, false);
    ASSERT_TRUE(grabber.isReady()) << grabber.errorText();
    EXPECT_FALSE(grabber.usesShm());
    EXPECT_NE(grabber.fallbackReason().find("MIT-SHM"), std::string::npos)
        << grabber.fallbackReason();
    const std::uint8_t* frame = grabber.grab();
    ASSERT_NE(frame, nullptr) << grabber.errorText();
    expectSamples(frame, kCapW, kQuadrants);

    const BeyondCase c = kBeyondCases[1];  // client-free corner, but reaching off the screen
    GrabX11 clipped(c.x, c.y, c.width, c.height, false);
    ASSERT_TRUE(clipped.isReady()) << clipped.errorText();
    const std::uint8_t* clippedFrame = clipped.grab();
    ASSERT_NE(clippedFrame, nullptr) << clipped.errorText();
    expectBlackOffScreen(clippedFrame, c);
}

}  // namespace
