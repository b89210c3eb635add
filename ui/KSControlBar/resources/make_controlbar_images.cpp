// Draws the control bar's images: the tool-button glyphs (32 × 44, shown at 16 × 22), the tray
// menu glyphs (32 × 32) and the red "recording" variant of the skin's 64 px logo.
//
//   ksctrlbar_make_images <resources folder> <skin's logo64.png>
//
// The PNGs are committed; run this only to change their look.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <functional>

namespace {

// The glyph colour, with red used only for the stop glyph; the logo's red comes from hue 0 in
// redLogo.
const QColor kGlyph(38, 56, 74);
const QColor kRecord(214, 48, 49);

using Draw = std::function<void(QPainter&, const QRectF&)>;

bool save(const QImage& image, const QString& path) {
    // For PNG, quality 0 asks for the smallest file. A failed write is reported and makes main
    // exit with 1.
    if (!image.save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A glyph centred in a square area of the image.
QImage glyph(int w, int h, const Draw& draw) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(w, h);
    // Example: for 32 × 44, side is 32 and the square starts 6 px down; the 3 px inset leaves a 26
    // × 26 area at (3, 9).
    draw(p, QRectF((w - side) / 2.0, (h - side) / 2.0, side, side).adjusted(3, 3, -3, -3));
    return image;
}

void play(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    QPolygonF triangle;
    // The triangle starts 20 % in from the left and points to the middle of the right edge.
    triangle << QPointF(r.left() + r.width() * 0.2, r.top())
             << QPointF(r.right(), r.center().y())
             << QPointF(r.left() + r.width() * 0.2, r.bottom());
    p.drawPolygon(triangle);
}

void pauseGlyph(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    // Each bar is 30 % of the width and inset 10 % from its side, leaving a 20 % gap between 40 %
    // and 60 %.
    const double bar = r.width() * 0.3;
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.1, r.top(), bar, r.height()), 1.5, 1.5);
    p.drawRoundedRect(QRectF(r.right() - r.width() * 0.1 - bar, r.top(), bar, r.height()), 1.5,
                      1.5);
}

void stopGlyph(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kRecord);
    // Drawn in red and inset 2 px more than the other glyphs.
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 3, 3);
}

// A monitor: the whole screen.
void full(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kGlyph, 2.5));
    p.setBrush(Qt::NoBrush);
    // The screen takes the top 65 % of the height; a stand and a base line, half the width wide,
    // fill the rest.
    const QRectF screen(r.left(), r.top() + 2, r.width(), r.height() * 0.65);
    p.drawRoundedRect(screen, 2, 2);
    p.drawLine(QPointF(r.center().x(), screen.bottom()), QPointF(r.center().x(), r.bottom() - 2));
    p.drawLine(QPointF(r.left() + r.width() * 0.25, r.bottom() - 1),
               QPointF(r.right() - r.width() * 0.25, r.bottom() - 1));
}

// A dashed selection frame with corner handles: an area of the screen.
void selection(QPainter& p, const QRectF& r) {
    QPen dashed(kGlyph, 2, Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    const QRectF frame = r.adjusted(2, 2, -2, -2);
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    // A 6 × 6 handle is centred on each corner of the dashed frame.
    for (const QPointF& c : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        p.drawRect(QRectF(c.x() - 3, c.y() - 3, 6, 6));
}

void folder(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kGlyph, 2));
    p.setBrush(QColor(240, 200, 90));
    QPainterPath path;
    // The tab's top is at 20 % of the height; the edge steps down 4 px between 40 % and 50 % of
    // the width.
    const double top = r.top() + r.height() * 0.2;
    path.moveTo(r.left(), r.bottom() - 2);
    path.lineTo(r.left(), top);
    path.lineTo(r.left() + r.width() * 0.4, top);
    path.lineTo(r.left() + r.width() * 0.5, top + 4);
    path.lineTo(r.right(), top + 4);
    path.lineTo(r.right(), r.bottom() - 2);
    path.closeSubpath();
    p.drawPath(path);
}

void eye(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kGlyph, 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath lid;
    const double cy = r.center().y();
    lid.moveTo(r.left(), cy);
    // Two quadratic curves with control points 0.6 × height above and below the centre make the
    // almond outline.
    lid.quadTo(r.center().x(), cy - r.height() * 0.6, r.right(), cy);
    lid.quadTo(r.center().x(), cy + r.height() * 0.6, r.left(), cy);
    p.drawPath(lid);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    // The pupil is a circle with a radius of 16 % of the width.
    p.drawEllipse(r.center(), r.width() * 0.16, r.width() * 0.16);
}

// A door with an arrow leaving it.
void exitGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kGlyph, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The door is the left half; the arrow runs from 30 % of the width to the right edge, with 5
    // px barbs.
    p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.5, r.height()));
    const double y = r.center().y();
    p.drawLine(QPointF(r.left() + r.width() * 0.3, y), QPointF(r.right(), y));
    p.drawLine(QPointF(r.right() - 5, y - 5), QPointF(r.right(), y));
    p.drawLine(QPointF(r.right() - 5, y + 5), QPointF(r.right(), y));
}

// The logo with its hues turned to red, keeping lightness and alpha: "recording" in the tray.
QImage redLogo(const QImage& logo) {
    // A non-premultiplied format, so pixelColor gives straight colour values to change.
    QImage image = logo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // Fully transparent pixels and those with a saturation below 40 of 255 are left alone.
            if (c.alpha() == 0 || c.hsvSaturation() < 40)
                continue;  // whites and greys stay as they are
            // Hue 0 is red; saturation rises by 30, capped at 255 (for example 230 becomes 255),
            // while value and alpha are kept.
            c.setHsv(0, std::min(255, c.hsvSaturation() + 30), c.value(), c.alpha());
            image.setPixelColor(x, y, c);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // A wrong argument count exits with 2; file errors exit with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <resources folder> <logo64.png>\n", argv[0]);
        return 2;
    }
    // Every image goes to <resources folder>/images/<name>.png.
    const QString dir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/images/");
    struct Item {
        const char* name;
        Draw draw;
    };
    // Play, pause and stop are drawn for both sets: 32 × 44 for the buttons and 32 × 32 for the
    // tray.
    const Item buttons[] = {{"tz.play", play},   {"tz.pause", pauseGlyph},   {"tz.stop", stopGlyph},
                            {"tz.full", full},   {"tz.select", selection}, {"tz.dir", folder},
                            {"tz.eye", eye}};
    const Item tray[] = {{"tz.sys.play", play},
                         {"tz.sys.pause", pauseGlyph},
                         {"tz.sys.stop", stopGlyph},
                         {"tz.sys.exit", exitGlyph}};
    bool ok = true;
    // The && stops at the first failed save, so no later image is written once one fails.
    for (const Item& item : buttons)
        ok = ok && save(glyph(32, 44, item.draw), dir + item.name + QStringLiteral(".png"));
    for (const Item& item : tray)
        ok = ok && save(glyph(32, 32, item.draw), dir + item.name + QStringLiteral(".png"));
    // The logo is read only after the glyphs, so an unreadable logo still leaves the glyphs
    // written.
    const QImage logo(QString::fromLocal8Bit(argv[2]));
    if (logo.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    ok = ok && save(redLogo(logo), dir + QStringLiteral("logo_red64.png"));
    // Returns 0 only when every image was written.
    return ok ? 0 : 1;
}
