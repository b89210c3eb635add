// image() and rectFromScene() are read on the grabber thread while the GUI thread changes the
// watermark. Every picture a reader gets must be whole: one colour of text, never a picture
// caught half-way through rendering (empty, or with both colours).
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <thread>

#include "BusHost.h"
#include "Pixels.h"
#include "TextItem.h"

namespace {

struct Seen {
    int pictures = 0;
    int torn = 0;       // neither or both colours
    int badRects = 0;   // a rectangle the GUI never set
    QRectF firstBad;
};

TEST(PictureThreadTest, ReaderOnAnotherThreadOnlyEverSeesWholePictures) {
    BusHost bus;
    TextItem item;
    static_cast<IPlugin&>(item).m_host = &bus;
    item.init();
    const QColor red(255, 0, 0), blue(0, 0, 255);
    const QRectF small(10, 10, 120, 30), large(50, 40, 200, 60);
    item.setColour(red);
    item.setRect(small.toRect());
    IItem* overlay = &item;

    std::atomic<bool> done{false};
    Seen seen;
    std::thread reader([&] {
        // Checks at least a few pictures even if the writer finishes first.
        for (int i = 0; !done.load() || i < 50; ++i) {
            const QRectF rect = overlay->rectFromScene();
            if (rect != small && rect != large) {
                if (seen.badRects++ == 0)
                    seen.firstBad = rect;
            }
            QImage* picture = overlay->image();
            if (!picture)
                continue;
            ++seen.pictures;
            const bool hasRed = Pixels::countInImage(*picture, red) > 0;
            const bool hasBlue = Pixels::countInImage(*picture, blue) > 0;
            if (hasRed == hasBlue)
                ++seen.torn;
        }
    });

    for (int i = 0; i < 400; ++i) {
        item.setColour(i % 2 ? red : blue);
        item.setText(QStringLiteral("Kestrova %1").arg(i));
        item.setRect((i % 3 ? small : large).toRect());
    }
    done = true;
    reader.join();

    EXPECT_GE(seen.pictures, 50);
    EXPECT_EQ(seen.torn, 0);
    EXPECT_EQ(seen.badRects, 0) << "first: " << seen.firstBad.x() << "," << seen.firstBad.y() << " "
                                << seen.firstBad.width() << "x" << seen.firstBad.height();
}

}  // namespace
