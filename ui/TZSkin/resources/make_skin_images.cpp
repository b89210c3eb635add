// Draws the skin's images: the eight drop-shadow pieces, the title-bar button icons (32 px and
// 64 px for high-density screens) and the application logo at 24, 32 and 64 px.
//
//   tzskin_make_images <resources folder>
//
// The PNGs are committed; run this only to change their look.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QColor kGlyph(38, 56, 74);
constexpr int kShadowSize = 16;
constexpr int kShadowAlpha = 70;

bool save(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Alpha of the shadow at distance d (0 = next to the window, 1 = its outer end): a soft,
// quickly fading curve.
int shadowAlpha(double d) {
    if (d >= 1.0)
        return 0;
    const double t = 1.0 - d;
    return static_cast<int>(std::lround(kShadowAlpha * t * t));
}

// An edge piece; `distance` gives the normalised distance from the window for a pixel.
QImage shadowPiece(int w, int h, const std::function<double(int, int)>& distance) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 0, shadowAlpha(distance(x, y))));
    }
    return image;
}

bool drawShadows(const QString& folder) {
    const int n = kShadowSize;
    const double span = n - 0.5;
    auto edge = [&](double fromWindow) { return fromWindow / span; };
    // The corner's centre is the window's corner: the pixel nearest to it.
    auto corner = [&](int cx, int cy) {
        return [=](int x, int y) { return std::hypot(x - cx, y - cy) / span; };
    };
    struct Piece {
        const char* name;
        int w;
        int h;
        std::function<double(int, int)> distance;
    };
    const Piece pieces[] = {
        {"shadow_left", n, n, [&](int x, int) { return edge(n - 1 - x); }},
        {"shadow_right", n, n, [&](int x, int) { return edge(x); }},
        {"shadow_top", n, n, [&](int, int y) { return edge(n - 1 - y); }},
        {"shadow_bottom", n, n, [&](int, int y) { return edge(y); }},
        {"shadow_left_top", n, n, corner(n - 1, n - 1)},
        {"shadow_right_top", n, n, corner(0, n - 1)},
        {"shadow_left_bottom", n, n, corner(n - 1, 0)},
        {"shadow_right_bottom", n, n, corner(0, 0)},
    };
    for (const Piece& piece : pieces) {
        if (!save(shadowPiece(piece.w, piece.h, piece.distance),
                  folder + QStringLiteral("/shadow/%1.png").arg(QLatin1String(piece.name))))
            return false;
    }
    return true;
}

// Button glyphs are drawn on a 32-unit grid and scaled to the image size.
using Glyph = std::function<void(QPainter&)>;

QImage drawIcon(int size, const Glyph& glyph) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    QPen pen(kGlyph, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    glyph(painter);
    return image;
}

bool drawButtons(const QString& folder) {
    struct Button {
        const char* name;
        Glyph glyph;
    };
    const Button buttons[] = {
        {"tz.mini", [](QPainter& p) { p.drawLine(QPointF(10.5, 16.5), QPointF(21.5, 16.5)); }},
        {"tz.max", [](QPainter& p) { p.drawRect(QRectF(10.5, 10.5, 11, 11)); }},
        {"tz.window",
         [](QPainter& p) {
             p.drawRect(QRectF(10.5, 13.5, 8, 8));
             QPainterPath back;
             back.moveTo(13.5, 13.5);
             back.lineTo(13.5, 10.5);
             back.lineTo(21.5, 10.5);
             back.lineTo(21.5, 18.5);
             back.lineTo(18.5, 18.5);
             p.drawPath(back);
         }},
        {"tz.close",
         [](QPainter& p) {
             QPen pen = p.pen();
             pen.setCapStyle(Qt::RoundCap);
             p.setPen(pen);
             p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
             p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
         }},
    };
    for (const Button& button : buttons) {
        const QString base = folder + QStringLiteral("/images/") + QLatin1String(button.name);
        if (!save(drawIcon(32, button.glyph), base + QStringLiteral(".png")) ||
            !save(drawIcon(64, button.glyph), base + QStringLiteral("@2x.png")))
            return false;
    }
    return true;
}

// The logo: a record dot held by a kestrel's wing sweeping round it, on a sky-blue tile.
QImage drawLogo(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0.0, QColor(120, 200, 250));
    tile.setColorAt(1.0, QColor(0, 120, 205));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);

    // The wing: a crescent opening to the lower right, its tip swept back like a kestrel's.
    QPainterPath wing;
    // Leading edge out to the tip, then back along the primaries' notched trailing edge.
    wing.moveTo(10, 48);
    wing.cubicTo(6, 26, 22, 8, 56, 7);
    wing.lineTo(45, 15);
    wing.lineTo(52, 16);
    wing.lineTo(39, 22);
    wing.lineTo(45, 24);
    wing.cubicTo(29, 27, 20, 35, 21, 46);
    wing.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(wing);

    QRadialGradient dot(QPointF(35, 35), 14, QPointF(31, 31));
    dot.setColorAt(0.0, QColor(255, 120, 100));
    dot.setColorAt(1.0, QColor(215, 40, 35));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(37, 37), 15, 15);
    p.setBrush(dot);
    p.drawEllipse(QPointF(37, 37), 12, 12);
    return image;
}

bool drawLogos(const QString& folder) {
    for (int size : {24, 32, 64}) {
        if (!save(drawLogo(size), folder + QStringLiteral("/images/logo%1.png").arg(size)))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder + QStringLiteral("/shadow"));
    QDir().mkpath(folder + QStringLiteral("/images"));
    const bool ok = drawShadows(folder) && drawButtons(folder) && drawLogos(folder);
    return ok ? 0 : 1;
}
