// The area selector on the current (Wayland) desktop with the background the program gives it
// there: the whole monitor from the screen-cast stream (PortalGrab::copyMonitor, what the screen
// item answers "DESKTOP_PICTURE" with). Prints what the selector shows: "counter N colour RRGGBB"
// (N from the moving counter's squares at X Y, the colour of a background pixel at 1000,560), or
// "no picture: why".
//
//   ks_selector_probe X Y

#include <QApplication>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "FramePattern.h"
#include "PortalGrab.h"
#include "Selector.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int x = app.arguments().value(1).toInt(), y = app.arguments().value(2).toInt();
    PortalGrab grab(0, 0, 1920, 1080, false, PortalGrab::Options{});
    // Opened off the GUI thread, as the grabber thread does.
    std::unique_ptr<QThread> opener(QThread::create([&grab] { grab.open(); }));
    opener->start();
    opener->wait();
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    if (!grab.copyMonitor(&pixels, &width, &height)) {
        std::printf("no picture: %s\n", grab.errorText().c_str());
        return 1;
    }
    const QImage desktop(pixels.data(), width, height, width * 4, QImage::Format_RGB32);
    Selector selector;
    selector.init(QRect(200, 200, 1400, 700), QPixmap::fromImage(desktop));
    selector.showOnDesktop();
    QTimer::singleShot(500, &app, [&] {
        const QImage shown = selector.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
        QByteArray rows;
        for (int row = 0; row < grey.height(); ++row)
            rows.append(reinterpret_cast<const char*>(grey.constScanLine(row)), grey.width());
        const QRgb colour = shown.pixel(1000, 560);
        std::printf("counter %d colour %02x%02x%02x\n", FramePattern::read(rows, grey.width(), x, y),
                    qRed(colour), qGreen(colour), qBlue(colour));
        app.quit();
    });
    return app.exec();
}
