// The screen item's preview picture: shrinking to the size the view shows, and skipping frames
// the view has not shown yet.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PreviewImage.h"

namespace {

// A frame whose pixels all differ in every channel: byte i of pixel (x, y) is a hash of all three.
std::vector<char> patternFrame(int width, int height) {
    std::vector<char> frame(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                frame[(static_cast<size_t>(y) * width + x) * 4 + c] =
                    static_cast<char>((x * 37 + y * 91 + c * 53 + x * y * 7) & 0xff);
    return frame;
}

std::vector<char> plainFrame(int width, int height, uint32_t pixel) {
    std::vector<char> frame(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < frame.size(); i += 4)
        std::memcpy(&frame[i], &pixel, 4);
    return frame;
}

// Paints the picture as a view of the given scale shows the frame's rectangle.
void paintAt(PreviewImage* preview, double scale) {
    const QSize frame = preview->frameSize();
    QImage surface(qMax(1, int(frame.width() * scale)), qMax(1, int(frame.height() * scale)),
                   QImage::Format_RGB32);
    QPainter painter(&surface);
    painter.scale(scale, scale);
    preview->paint(&painter, QRectF(QPointF(0, 0), QSizeF(frame)));
}

uint32_t pixelAt(const QImage& picture, int x, int y) {
    return reinterpret_cast<const uint32_t*>(picture.constScanLine(y))[x];
}

}  // namespace

// Every picture pixel is the mean of its block of frame pixels, channel by channel (within the
// 1 that halving with rounding allows). The widths leave a rest after the 4-pixel vector steps.
TEST(PreviewImageTest, ShrunkPixelsAreTheMeansOfTheirBlocks) {
    const struct {
        double viewScale;
        int shrink;
    } cases[] = {{1.0, 1}, {0.45, 2}, {0.25, 4}, {0.1, 4}};
    constexpr int kWidth = 92, kHeight = 36;  // 23 and 46 picture pixels wide
    const std::vector<char> frame = patternFrame(kWidth, kHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewScale);
        PreviewImage preview;
        preview.reset(QSize(kWidth, kHeight));
        paintAt(&preview, c.viewScale);
        ASSERT_EQ(preview.shrink(), c.shrink);
        ASSERT_TRUE(preview.write(frame.data(), int(frame.size())));
        const QImage picture = preview.snapshot();
        ASSERT_EQ(picture.size(), QSize(kWidth / c.shrink, kHeight / c.shrink));
        int worst = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const uint32_t got = pixelAt(picture, x, y);
                for (int ch = 0; ch < 3; ++ch) {  // the fourth byte is not shown
                    int sum = 0;
                    for (int by = 0; by < c.shrink; ++by)
                        for (int bx = 0; bx < c.shrink; ++bx) {
                            const size_t at =
                                (size_t(y * c.shrink + by) * kWidth + x * c.shrink + bx) * 4 + ch;
                            sum += static_cast<uint8_t>(frame[at]);
                        }
                    const double mean = double(sum) / (c.shrink * c.shrink);
                    const int channel = (got >> (8 * ch)) & 0xff;
                    worst = qMax(worst, int(std::abs(channel - mean) + 0.5));
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

TEST(PreviewImageTest, FrameIsCopiedOnlyOverAPictureThatWasPainted) {
    constexpr int kW = 16, kH = 8;
    PreviewImage preview;
    preview.reset(QSize(kW, kH));
    const std::vector<char> first = plainFrame(kW, kH, 0x00112233);
    const std::vector<char> second = plainFrame(kW, kH, 0x00445566);

    EXPECT_TRUE(preview.write(first.data(), int(first.size()))) << "a new picture takes a frame";
    EXPECT_FALSE(preview.write(second.data(), int(second.size())));
    EXPECT_EQ(pixelAt(preview.snapshot(), 3, 3) & 0xffffff, 0x112233u);

    paintAt(&preview, 1.0);
    EXPECT_TRUE(preview.write(second.data(), int(second.size())));
    EXPECT_EQ(pixelAt(preview.snapshot(), 3, 3) & 0xffffff, 0x445566u);

    // A new capture size starts over: its first frame is copied unseen.
    preview.reset(QSize(kW / 2, kH));
    const std::vector<char> narrow = plainFrame(kW / 2, kH, 0x00778899);
    EXPECT_FALSE(preview.write(second.data(), int(second.size()))) << "the old size's frame";
    EXPECT_TRUE(preview.write(narrow.data(), int(narrow.size())));
}

// The picture follows the view: smaller after a small paint, full size again after a large one,
// and a paint alone never changes the picture a caller already holds.
TEST(PreviewImageTest, PictureFollowsTheSizeTheViewShowsIt) {
    constexpr int kW = 64, kH = 32;
    PreviewImage preview;
    preview.reset(QSize(kW, kH));
    const std::vector<char> frame = plainFrame(kW, kH, 0x00a0b0c0);
    preview.write(frame.data(), int(frame.size()));
    const struct {
        double viewScale;
        QSize picture;
    } steps[] = {{0.3, {32, 16}}, {0.2, {16, 8}}, {0.5, {32, 16}}, {2.0, {64, 32}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.viewScale);
        const QSize before = preview.snapshot().size();
        paintAt(&preview, step.viewScale);
        EXPECT_EQ(preview.snapshot().size(), before);
        ASSERT_TRUE(preview.write(frame.data(), int(frame.size())));
        EXPECT_EQ(preview.snapshot().size(), step.picture);
        EXPECT_EQ(pixelAt(preview.snapshot(), step.picture.width() - 1, 0) & 0xffffff, 0xa0b0c0u);
    }
}

// A frame too small to shrink as far as the view would allow is shrunk as far as it still has
// pixels.
TEST(PreviewImageTest, TinyFrameIsNeverShrunkToNothing) {
    const struct {
        QSize frame;
        QSize picture;
    } cases[] = {{{6, 2}, {3, 1}}, {{3, 1}, {3, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.width());
        PreviewImage preview;
        preview.reset(c.frame);
        paintAt(&preview, 0.05);
        const std::vector<char> frame = plainFrame(c.frame.width(), c.frame.height(), 0x00010203);
        ASSERT_TRUE(preview.write(frame.data(), int(frame.size())));
        EXPECT_EQ(preview.snapshot().size(), c.picture);
    }
}
