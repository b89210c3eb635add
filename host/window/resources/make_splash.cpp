// Draws the start-up picture into <folder>/start_plash.png. Run it through `ninja host_images`
// after changing the design; the PNG is committed so a build needs no display or fonts.

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 320;
// The loading text sits on the light band at the bottom, from five sixths of the height.
constexpr int kBandTop = 238;

void draw_background(QPainter& p) {
    QLinearGradient sky(0, 0, kWidth, kBandTop);
    sky.setColorAt(0.0, QColor(18, 52, 96));
    sky.setColorAt(1.0, QColor(34, 110, 178));
    p.fillRect(0, 0, kWidth, kBandTop, sky);

    // A few soft rings behind the mark, like a lens.
    p.setPen(Qt::NoPen);
    QRadialGradient glow(QPointF(132, 118), 150);
    glow.setColorAt(0.0, QColor(255, 255, 255, 46));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(132, 118), 150, 150);

    QLinearGradient band(0, kBandTop, 0, kHeight);
    band.setColorAt(0.0, QColor(246, 249, 253));
    band.setColorAt(1.0, QColor(226, 235, 246));
    p.fillRect(0, kBandTop, kWidth, kHeight - kBandTop, band);
    p.fillRect(0, kBandTop, kWidth, 3, QColor(235, 92, 64));
}

// The mark: a round lens with a red record dot and a bird's wing sweeping over it.
void draw_mark(QPainter& p) {
    const QPointF centre(132, 118);
    p.setPen(QPen(QColor(255, 255, 255, 230), 6));
    p.setBrush(QColor(14, 40, 76));
    p.drawEllipse(centre, 62, 62);
    // The wing sweeps over the upper half of the lens; the record dot stays on top of it.
    QPainterPath wing;
    wing.moveTo(72, 112);
    wing.cubicTo(112, 74, 168, 56, 230, 52);
    wing.cubicTo(192, 70, 166, 88, 150, 108);
    wing.cubicTo(126, 100, 100, 102, 72, 112);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(wing);

    p.setBrush(QColor(14, 40, 76));
    p.drawEllipse(centre + QPointF(0, 14), 30, 30);
    p.setBrush(QColor(235, 92, 64));
    p.drawEllipse(centre + QPointF(0, 14), 22, 22);
}

void draw_titles(QPainter& p) {
    QFont title(QStringLiteral("Noto Sans"), 34, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(232, 66, 320, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Kestrova"));

    QFont subtitle(QStringLiteral("Noto Sans CJK SC"), 15);
    p.setFont(subtitle);
    p.setPen(QColor(210, 228, 248));
    p.drawText(QRect(236, 126, 320, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("录屏直播软件"));

    QFont version(QStringLiteral("Noto Sans"), 9);
    p.setFont(version);
    p.setPen(QColor(170, 198, 230));
    p.drawText(QRect(238, 160, 300, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Screen recording and live streaming · 3.5.6"));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw_background(p);
    draw_mark(p);
    draw_titles(p);
    p.end();
    const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/start_plash.png");
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
