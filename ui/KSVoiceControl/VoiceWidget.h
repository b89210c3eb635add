#pragma once

#include <QLinearGradient>
#include <QWidget>

// A level meter: a bar filled from the left to `level` of its width, coloured by a gradient
// that runs green, yellow, red across the whole width, so the colour at the bar's end tells how
// loud the source is. Thread contract: GUI thread only (levels from other threads arrive
// through queued signals).
class VoiceWidget : public QWidget {
    Q_OBJECT

public:
    explicit VoiceWidget(QWidget* parent = nullptr);

    double level() const { return m_level; }
    // Off when the source is switched off; an off meter draws only its outline.
    bool meterEnabled() const { return m_enabled; }
    void setMeterEnabled(bool on);

    // The fill's right end for a widget width: trunc(width × level); past 1 it runs beyond the
    // widget and is clipped.
    static int fillRight(int width, double level);
    static QLinearGradient gradient(int width, int height);

public slots:
    void setLevel(qreal level);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the painted bar ends for a level (clipped to the widget).
    int shownRight(double level) const;

    double m_level = 0;
    bool m_enabled = true;
};
