#pragma once

#include <QString>

// The live output's latest news for the bar's state text. A warning (the stream is lost and
// being reconnected, or given up while the file goes on) stays until the stream is back or the
// recording ends; the recovery shows for kRecoveredTicks seconds, then goes.
// GUI thread only.
class LiveNote {
public:
    static constexpr int kRecoveredTicks = 5;

    void warn(const QString& text);
    void recovered(const QString& text);
    void clear();
    // One second passed; true when the note went away with it.
    bool tick();
    // The bar's own text with the note beside it.
    QString beside(const QString& state) const;

private:
    QString m_text;
    int m_ticksLeft = 0;  // of a recovery; a warning has none (-1)
};
