/*
 * Runs the start count-down overlay. cd_start builds one shared widget on first use, shows it and
 * calls start, which drops any running timer and starts a one-second Qt timer. Each timerEvent
 * with that id calls tick, which lowers the count, hides the window at the last step and queues
 * the client's named slot with the new count. paintEvent draws the dark disc and the number from
 * that same count, with a caption below when text is set.
 */
#include "CDWidget.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimerEvent>
#include <algorithm>

namespace {

CDWidget* g_shared = nullptr;

// Width of the primary screen's available area, or 800 when there is no primary screen; the
// constructor makes the window 10 pixels narrower than this.
int availableWidth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 800;
}

}  // namespace

void CDWidget::cd_start(const QString& text, int count, QObject* target, const char* slot) {
    if (!g_shared)
        g_shared = new CDWidget();
    g_shared->show();
    g_shared->start(text, count, target, slot);
}

void CDWidget::cd_cancel() {
    if (g_shared)
        g_shared->cancel();
}

CDWidget* CDWidget::shared() {
    return g_shared;
}

CDWidget::CDWidget()
    : QWidget(nullptr),
      colour(222, 255, 255, 255),
      timerId(0),
      count(3),
      active(false),
      target(nullptr) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(availableWidth() - 10, kHeight);
}

void CDWidget::start(const QString& caption, int from, QObject* client, const char* slot) {
    // A second start while counting replaces the first instead of adding a second timer.
    stopTimer();
    text = caption;
    target = client;
    slotName = QByteArray(slot ? slot : "");
    active = true;
    count = from;
    timerId = startTimer(1000);
    update();
}

void CDWidget::cancel() {
    stopTimer();
    active = false;
    text.clear();
    hide();
    close();
}

// Example: a start with 3 shows 3, then the ticks send 2, 1 and 0. At the third tick the count is
// 1, so the window hides and the timer stops before the 0 goes out. A start with 0 sends a single
// 0, because the clamp keeps the count from reaching -1.
void CDWidget::tick() {
    if (!active)
        return;
    // A start with 1 or less ends at the first step, so the overlay never counts below 0.
    if (count <= 1) {
        hide();
        close();
        active = false;
        text.clear();
        stopTimer();
    }
    --count;
    if (count < 0)
        count = 0;
    if (target && !slotName.isEmpty())
        QMetaObject::invokeMethod(target, slotName.constData(), Qt::QueuedConnection,
                                  Q_ARG(int, count));
    update();
}

void CDWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId && timerId != 0)
        tick();
    else
        QWidget::timerEvent(event);
}

void CDWidget::stopTimer() {
    if (timerId != 0)
        killTimer(timerId);
    timerId = 0;
}

// With the 600-pixel window height the disc's top is (600 - 200) / 2 = 200, or 100 when a caption
// needs the room below.
QRect CDWidget::centerRect() const {
    int top = (height() - kDisc) / 2;
    if (!text.isEmpty())
        top -= kCaptionLift;
    return QRect((width() - kDisc) / 2, top, kDisc, kDisc);
}

// Tries 64, 58, ... down to 22 points; (64 - 22) / 6 = 7 steps, so 22 itself is tried before the
// fallback returns it.
QFont CDWidget::captionFont(const QFont& base, const QString& caption, int width) {
    QFont font(base);
    font.setBold(true);
    for (int size = kCaptionLargest; size >= kCaptionSmallest; size -= kCaptionStep) {
        font.setPointSize(size);
        if (width - QFontMetrics(font).horizontalAdvance(caption) >= 0)
            return font;
    }
    font.setPointSize(kCaptionSmallest);
    return font;
}

// At 64 points, 3.2 truncates to 3, and at 22 points the result is 1; the cap of 6 only changes
// the result from 140 points up.
int CDWidget::outlineWidth(int pointSize) {
    return std::min(static_cast<int>(pointSize * 0.05), 6);
}

void CDWidget::paintEvent(QPaintEvent*) {
    if (!active)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 100));
    const QRect disc = centerRect();
    painter.drawRoundedRect(disc, disc.width() / 2.0, disc.width() / 2.0);

    painter.setPen(colour);
    QFont number(QStringLiteral("Times"), 110);
    number.setWeight(QFont::Bold);
    painter.setFont(number);
    painter.drawText(disc, Qt::AlignCenter, QString::number(count));

    if (!text.isEmpty())
        paintCaption(painter);
}

// The text starts at x = 0 when it is wider than the window, and its baseline lies one ascent
// below the disc. The black outline is stroked before the white fill, so the fill covers the inner
// half of the stroke.
void CDWidget::paintCaption(QPainter& painter) {
    const QFont font = captionFont(painter.font(), text, width());
    const QFontMetrics metrics(font);
    const int x = std::max(0, (width() - metrics.horizontalAdvance(text)) / 2);
    const int y = centerRect().bottom() + metrics.ascent();
    QPainterPath path;
    path.addText(x, y, font, text);
    painter.strokePath(path, QPen(Qt::black, outlineWidth(font.pointSize())));
    painter.drawPath(path);
    painter.fillPath(path, Qt::white);
}
