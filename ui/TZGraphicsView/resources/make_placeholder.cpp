// Draws the preview's placeholder picture (2560 x 1600, RGBA): a calm, flat-coloured screen with
// the record mark, shown while the preview is switched off. Flat colours keep the PNG small.
//
//   tzview_make_placeholder <output.png>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1600;

void drawMonitor(QPainter& p, const QRectF& screen) {
    const QColor frame(196, 207, 220);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(screen.adjusted(-28, -28, 28, 28), 40, 40);
    p.setBrush(QColor(247, 249, 252));
    p.drawRoundedRect(screen, 16, 16);

    // Neck and foot.
    const double cx = screen.center().x();
    const double bottom = screen.bottom() + 28;
    QPainterPath neck;
    neck.moveTo(cx - 70, bottom);
    neck.lineTo(cx + 70, bottom);
    neck.lineTo(cx + 95, bottom + 120);
    neck.lineTo(cx - 95, bottom + 120);
    neck.closeSubpath();
    p.setBrush(frame);
    p.drawPath(neck);
    p.drawRoundedRect(QRectF(cx - 260, bottom + 110, 520, 36), 18, 18);
}

// The record mark: a dot held by a sweeping wing, in muted colours (the preview is off).
void drawMark(QPainter& p, const QPointF& centre, double size) {
    p.save();
    p.translate(centre.x() - size / 2, centre.y() - size / 2);
    p.scale(size / 64.0, size / 64.0);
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
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(135, 206, 250));
    p.drawPath(wing);
    p.setBrush(QColor(214, 224, 235));
    p.drawEllipse(QPointF(37, 37), 15, 15);
    p.setBrush(QColor(226, 104, 92));
    p.drawEllipse(QPointF(37, 37), 11, 11);
    p.restore();
}

void drawPauseBars(QPainter& p, const QPointF& centre) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(centre.x() - 26, centre.y() - 38, 18, 76), 6, 6);
    p.drawRoundedRect(QRectF(centre.x() + 8, centre.y() - 38, 18, 76), 6, 6);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }

    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(QColor(233, 238, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF screen(kWidth / 2.0 - 520, 430, 1040, 620);
    drawMonitor(p, screen);
    const QPointF markCentre(screen.center().x(), screen.center().y() - 10);
    drawMark(p, markCentre, 380);
    // The record dot of the mark sits right of centre; the pause bars sit on it.
    const double markScale = 380 / 64.0;
    drawPauseBars(
        p, QPointF(markCentre.x() - 190 + 37 * markScale, markCentre.y() - 190 + 37 * markScale));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(96);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    p.setFont(font);
    p.setPen(QColor(112, 128, 146));
    p.drawText(QRectF(0, 1250, kWidth, 130), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Kestrova"));
    p.end();

    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
