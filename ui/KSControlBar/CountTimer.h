#pragma once

#include <QObject>
#include <QTimer>

// A one-second counter that counts up or down and reports every new value with timeout(int).
// The bar keeps one for the elapsed recording time and one for the remaining time.
// Lives on the GUI thread; used from it only.
class CountTimer : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 1000;

    explicit CountTimer(QObject* parent = nullptr);

    // Sets the count and direction and starts ticking; the first timeout(int) comes one second
    // later and carries count ± 1.
    void start(int count, bool countUp);
    // Ticks again from the current count (after a pause).
    void resume();
    // Freezes the count.
    void stop();

    bool isActive() const { return m_timer.isActive(); }
    int value() const { return count; }
    bool isCountingUp() const { return countUp; }

signals:
    void timeout(int count);

public slots:
    // One tick: the timer calls it every second; tests call it to step the counter.
    void time();

private:
    QTimer m_timer;
    int count;
    bool countUp;
};
