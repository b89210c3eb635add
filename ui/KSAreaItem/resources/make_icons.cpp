// Draws the area menu's two button icons (a tick and a cross), 16 × 16 pixels, into the folder
// given on the command line.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

QImage icon(const QColor& colour, const QList<QLineF>& strokes) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QLineF& stroke : strokes)
        p.drawLine(stroke);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QImage ok = icon(QColor(40, 150, 60), {QLineF(3, 8.5, 6.5, 12), QLineF(6.5, 12, 13, 4)});
    const QImage cancel =
        icon(QColor(200, 50, 40), {QLineF(4, 4, 12, 12), QLineF(12, 4, 4, 12)});
    const bool saved = ok.save(dir + QStringLiteral("/ok.png")) &&
                       cancel.save(dir + QStringLiteral("/cancel.png"));
    return saved ? 0 : 1;
}
