/*
 * Draws a level meter: an outline, then a bar from the left whose length is the level times the
 * width. setLevel stores every level but repaints only when the bar's visible end moves.
 */
#include "VoiceWidget.h"

#include <QPainter>
#include <cmath>

VoiceWidget::VoiceWidget(QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void VoiceWidget::setMeterEnabled(bool on) {
    m_enabled = on;
    update();
}

void VoiceWidget::setLevel(qreal level) {
    // Levels come with every block of sound; most leave the bar as it is.
    const bool changed = shownRight(level) != shownRight(m_level);
    m_level = level;
    if (changed)
        update();
}

int VoiceWidget::shownRight(double level) const {
    // Example with width 100: 0.504 and 0.509 both end at 50, so that change does not repaint; any
    // level at or above 1 ends at 100.
    return level == 0 ? 0 : qMin(fillRight(width(), level), width());
}

int VoiceWidget::fillRight(int width, double level) {
    // Levels are not clamped above (the widget clips); a wild value must still fit an int.
    const double right = std::trunc(width * level);
    // Also catches NaN and negative levels, which give an empty bar.
    if (!(right > 0))
        return 0;
    return right > 1e6 ? 1'000'000 : int(right);
}

QLinearGradient VoiceWidget::gradient(int width, int height) {
    QLinearGradient gradient(0, height / 2.0, width, height / 2.0);
    gradient.setColorAt(0, Qt::green);
    gradient.setColorAt(0.1, Qt::green);
    gradient.setColorAt(0.5, Qt::yellow);
    gradient.setColorAt(0.8, Qt::red);
    gradient.setColorAt(1, Qt::red);
    return gradient;
}

void VoiceWidget::paintEvent(QPaintEvent*) {
    // Under a disabled parent not even the outline is drawn.
    if (parentWidget() && !parentWidget()->isEnabled())
        return;
    const int w = width(), h = height();
    QPainter painter(this);
    painter.setPen(Qt::gray);
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
    if (m_level == 0 || !m_enabled)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient(w, h));
    painter.drawRect(QRect(QPoint(1, 1), QPoint(fillRight(w, m_level), h - 2)));
}
