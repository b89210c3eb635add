/*
 * Paints the stored loading text in blue over the splash picture. show_msg stores the text and
 * repaints at once, and paintEvent draws the picture first so the text lands on top.
 */
#include "SplashScreen.h"

#include <QPainter>
#include <QPen>

SplashScreen::SplashScreen(const QPixmap& picture) : QSplashScreen(picture) {}

QPoint SplashScreen::text_origin(const QSize& size) {
    // With integer division, a 560 by 320 picture gives (240, 266).
    return QPoint((3 * size.width()) / 7, (5 * size.height()) / 6);
}

void SplashScreen::show_msg(QString content) {
    m_text = std::move(content);
    repaint();
}

void SplashScreen::paintEvent(QPaintEvent* event) {
    // QSplashScreen paints its picture in drawContents' caller; the text goes over it.
    QSplashScreen::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(QBrush(Qt::blue), 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawText(text_origin(size()), m_text);
}
