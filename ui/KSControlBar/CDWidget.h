#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

// The start count-down overlay: a frameless, translucent, always-on-top window with a large
// number in a dark disc (and an optional caption under it). It counts down once a second and
// calls a slot of its client by name, queued, with every new count; the call with 0 comes
// together with the overlay disappearing.
// GUI thread only.
class CDWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDisc = 200;           // disc diameter
    static constexpr int kHeight = 600;         // window height
    static constexpr int kCaptionLift = 100;    // the disc moves up this much for a caption
    static constexpr int kCaptionLargest = 64;  // caption point sizes tried, largest first
    static constexpr int kCaptionSmallest = 22;
    static constexpr int kCaptionStep = 6;

    // Creates the one shared overlay on first use (it lives until the program ends), shows it
    // and starts it.
    static void cd_start(const QString& text, int count, QObject* target, const char* slot);
    // Stops a running count-down of the shared overlay without calling the client again.
    static void cd_cancel();
    // The shared overlay, or null before the first cd_start.
    static CDWidget* shared();

    CDWidget();

    void start(const QString& text, int count, QObject* target, const char* slot);
    // Hides the overlay and stops counting; the client is not called.
    void cancel();
    // One count-down step; the widget's own timer calls it every second.
    void tick();

    QRect centerRect() const;
    bool isActive() const { return active; }
    int currentCount() const { return count; }
    QString caption() const { return text; }

    // The bold caption font: the largest tried size whose text fits into `width`, else the
    // smallest one.
    static QFont captionFont(const QFont& base, const QString& caption, int width);
    // Outline width of the caption at a point size: 5 % of it, whole pixels, at most 6.
    static int outlineWidth(int pointSize);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void stopTimer();
    void paintCaption(class QPainter& painter);

    QColor colour;
    int timerId;
    int count;
    bool active;
    QString text;
    QByteArray slotName;
    // The client may go away while counting; a guarded pointer turns that into "no client".
    QPointer<QObject> target;
};
