// Draws the settings panel's 16 × 16 icons into the folder given as the only argument.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

const QColor kInk(0x33, 0x66, 0x99);
const QColor kAccent(0xff, 0x55, 0x00);

// Paints one icon through the callback onto a fresh 16 × 16 image and writes it to folder/name as
// PNG. Returns false, with a message on stderr, when the file cannot be written.
bool draw(const QString& folder, const char* name, const std::function<void(QPainter&)>& paint) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to transparent before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.5));
    paint(painter);
    painter.end();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        // Exit code 2 marks wrong usage; 1 marks an icon that could not be written.
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // &= does not short-circuit, so every icon is still drawn after one fails, and ok ends false
    // if any failed.
    ok &= draw(folder, "tz.fps.png", [](QPainter& p) {  // a film strip
        // The frame spans x 2.5–13.5 and y 3.5–12.5; the loop puts holes at x = 4, 7 and 10 on
        // rows 5 and 11.
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        for (int x = 4; x <= 11; x += 3) {
            p.drawPoint(QPointF(x, 5));
            p.drawPoint(QPointF(x, 11));
        }
    });
    ok &= draw(folder, "tz.cursor.png", [](QPainter& p) {  // an arrow pointer
        QPainterPath arrow;
        arrow.moveTo(4, 2);
        arrow.lineTo(4, 13);
        arrow.lineTo(7, 10);
        arrow.lineTo(10, 14);
        arrow.lineTo(11.5, 13);
        arrow.lineTo(9, 9);
        arrow.lineTo(13, 9);
        arrow.closeSubpath();
        // The fill comes first so the outline drawn next stays on top.
        p.fillPath(arrow, Qt::white);
        p.drawPath(arrow);
    });
    ok &= draw(folder, "tz.clock.png", [](QPainter& p) {  // a clock face
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    });
    ok &= draw(folder, "tz.jumptodir.png", [](QPainter& p) {  // a folder with an arrow
        p.drawRect(QRectF(1.5, 5.5, 10, 8));
        p.drawLine(QPointF(1.5, 5.5), QPointF(4, 3.5));
        // Only the arrow takes the accent pen, since it is set after the folder is drawn.
        p.setPen(QPen(kAccent, 1.5));
        p.drawLine(QPointF(8, 9), QPointF(14.5, 2.5));
        p.drawLine(QPointF(14.5, 2.5), QPointF(10.5, 2.5));
        p.drawLine(QPointF(14.5, 2.5), QPointF(14.5, 6.5));
    });
    ok &= draw(folder, "tz.fileopen.png", [](QPainter& p) {  // an open folder
        QPainterPath folderShape;
        folderShape.moveTo(1.5, 13.5);
        folderShape.lineTo(1.5, 3.5);
        folderShape.lineTo(6, 3.5);
        folderShape.lineTo(7.5, 5);
        folderShape.lineTo(12.5, 5);
        folderShape.lineTo(12.5, 7);
        p.drawPath(folderShape);
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4, 7.5);
        front.lineTo(15, 7.5);
        front.lineTo(12.5, 13.5);
        front.closeSubpath();
        // The front is filled and then stroked so its outline covers the fill's edge; the back is
        // an open path and is only stroked.
        p.fillPath(front, QColor(0xff, 0xd8, 0x70));
        p.drawPath(front);
    });
    ok &= draw(folder, "tz.settings.png", [](QPainter& p) {  // a gear
        p.drawEllipse(QRectF(5, 5, 6, 6));
        for (int i = 0; i < 8; ++i) {
            // save/restore undoes each translate and rotate, so tooth i sits at 45·i degrees
            // around (8, 8) instead of the transforms piling up.
            p.save();
            p.translate(8, 8);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, 3.5), QPointF(0, 6.5));
            p.restore();
        }
    });
    ok &= draw(folder, "reset.png", [](QPainter& p) {  // a circular arrow
        // Angles are in sixteenths of a degree: the arc starts at the top (90°) and runs 270°
        // counter-clockwise, leaving the upper-right quarter open; the arrowhead sits at (8, 3).
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.drawLine(QPointF(8, 3), QPointF(10.5, 1));
        p.drawLine(QPointF(8, 3), QPointF(10.5, 5));
    });
    return ok ? 0 : 1;
}
