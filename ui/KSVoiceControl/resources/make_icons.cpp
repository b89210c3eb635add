// Draws the volume control's two button icons (a microphone and a speaker), 24 × 24 pixels,
// into the folder given on the command line.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage canvas() {
    // Filled transparent, so only the drawn shapes are opaque and their antialiased edges keep
    // partial alpha.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage microphone() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(60, 70, 80);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(8.5, 2.5, 7, 12), 3.5, 3.5);  // capsule
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: the arc runs 140° counter-clockwise from 200°, the
    // lower part of the ellipse, cupping the capsule.
    p.drawArc(QRectF(5.5, 6.5, 13, 12), 200 * 16, 140 * 16);  // holder
    p.drawLine(QPointF(12, 18.5), QPointF(12, 21.5));          // stem
    p.drawLine(QPointF(8, 21.5), QPointF(16, 21.5));           // foot
    return image;
}

QImage speaker() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(60, 70, 80);
    QPainterPath body;
    body.moveTo(3, 9);
    body.lineTo(7, 9);
    body.lineTo(12, 4);
    body.lineTo(12, 20);
    body.lineTo(7, 15);
    body.lineTo(3, 15);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Both waves span -50° to 50° around the right-hand side, the far one on a larger circle.
    p.drawArc(QRectF(9, 8, 8, 8), -50 * 16, 100 * 16);    // near wave
    p.drawArc(QRectF(7, 4.5, 15, 15), -50 * 16, 100 * 16);  // far wave
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Exit codes: 2 without a folder argument, 1 when a save fails, 0 otherwise.
    if (argc < 2)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The && stops at the first failed save, so the speaker is not written when the microphone
    // could not be.
    const bool ok = microphone().save(dir + QStringLiteral("/tz.mic.png")) &&
                    speaker().save(dir + QStringLiteral("/tz.speaker.png"));
    return ok ? 0 : 1;
}
