/*
 * Holds one note text with a tick count: -1 means a warning that never expires, and a positive
 * count is a recovery that tick clears when it reaches zero.
 */
#include "LiveNote.h"

void LiveNote::warn(const QString& text) {
    m_text = text;
    m_ticksLeft = -1;
}

void LiveNote::recovered(const QString& text) {
    m_text = text;
    m_ticksLeft = kRecoveredTicks;
}

void LiveNote::clear() {
    m_text.clear();
    m_ticksLeft = 0;
}

bool LiveNote::tick() {
    // Example: recovered sets 5, the first four ticks return false, and the fifth brings the count
    // to 0, clears the note and returns true.
    if (m_text.isEmpty() || m_ticksLeft < 0 || --m_ticksLeft > 0)
        return false;
    clear();
    return true;
}

QString LiveNote::beside(const QString& state) const {
    if (m_text.isEmpty())
        return state;
    return state + QStringLiteral("  ") + m_text;
}
