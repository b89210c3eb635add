/*
 * Paints the window's white body and drop shadow from inside the window's own paint event. It
 * keeps the window's contents margins equal to the shadow width, so child widgets sit inside the
 * shadow.
 */
#include "ShadowProxy.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

ShadowProxy::ShadowProxy(QWidget* target) : QObject(target), m_target(target) {
    m_target->installEventFilter(this);
    setEnable(true);
    // Listed in the same order as the Side enum, which indexes m_images.
    static const char* const paths[SideCount] = {
        ":/shadow/shadow_left",        ":/shadow/shadow_right",       ":/shadow/shadow_top",
        ":/shadow/shadow_bottom",      ":/shadow/shadow_left_top",    ":/shadow/shadow_right_top",
        ":/shadow/shadow_left_bottom", ":/shadow/shadow_right_bottom"};
    for (int i = 0; i < SideCount; ++i)
        m_images[i].load(QString::fromLatin1(paths[i]));
    // The shadow's soft edge needs the desktop to show through the window's outer pixels.
    m_target->setAttribute(Qt::WA_TranslucentBackground);
}

void ShadowProxy::setEnable(bool on) {
    m_shadowWidth = on ? SHADOW_WIDTH : 0;
    m_target->setContentsMargins(m_shadowWidth, m_shadowWidth, m_shadowWidth, m_shadowWidth);
    m_target->update();
}

bool ShadowProxy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target && event->type() == QEvent::Paint)
        drawShadow();
    // Returning false lets the window still handle the paint event itself after the shadow is
    // drawn.
    return false;
}

void ShadowProxy::drawShadow() {
    const int s = m_shadowWidth;
    const int w = m_target->width();
    const int h = m_target->height();
    QPainter painter(m_target);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QColor(0, 0, 0, 30));
    painter.setBrush(Qt::white);
    // The body is the rectangle inside the margins, e.g. 390×290 at (5,5) for a 400×300 window
    // with s = 5; with the shadow off it fills the whole window.
    painter.drawRect(QRect(s, s, w - 2 * s, h - 2 * s));
    if (s == 0)
        return;

    painter.drawPixmap(QRect(0, 0, s, s), m_images[LeftTop]);
    painter.drawPixmap(QRect(w - s, 0, s, s), m_images[RightTop]);
    painter.drawPixmap(QRect(0, h - s, s, s), m_images[LeftBottom]);
    painter.drawPixmap(QRect(w - s, h - s, s, s), m_images[RightBottom]);

    // Edges are stretched between the corners: for that window the side strips are 5×290 and the
    // top and bottom strips 390×5.
    const QSize vertical(s, h - 2 * s);
    const QSize horizontal(w - 2 * s, s);
    auto scaled = [](const QPixmap& image, const QSize& size) {
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    painter.drawPixmap(0, s, scaled(m_images[Left], vertical));
    painter.drawPixmap(w - s, s, scaled(m_images[Right], vertical));
    painter.drawPixmap(s, 0, scaled(m_images[Top], horizontal));
    painter.drawPixmap(s, h - s, scaled(m_images[Bottom], horizontal));
}
