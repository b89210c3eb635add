/*
 * Adds up a recording's unpaused time with a timer that runs only from start or resume until the
 * next pause, and keeps its first failure.
 */
#include "RecordingEndReport.h"

void RecordingEndReport::prepare(const QString& target, bool live) {
    m_end = RecordingEnd();
    m_end.target = target;
    m_end.live = live;
}

void RecordingEndReport::started() {
    m_end.failure.clear();
    m_end.recordedMs = 0;
    m_running = true;
    m_sinceResume.start();
}

void RecordingEndReport::paused() {
    // An invalid timer means the recording is already paused, so a repeated pause adds nothing.
    if (!m_running || !m_sinceResume.isValid())
        return;
    m_end.recordedMs += m_sinceResume.elapsed();
    m_sinceResume.invalidate();
}

void RecordingEndReport::resumed() {
    if (m_running && !m_sinceResume.isValid())
        m_sinceResume.start();
}

void RecordingEndReport::failed(const QString& why) {
    if (m_running && m_end.failure.isEmpty())
        m_end.failure = why;
}

std::optional<RecordingEnd> RecordingEndReport::stopped() {
    if (!m_running)
        return std::nullopt;
    // Adds the last running stretch to recordedMs before reporting.
    paused();
    m_running = false;
    return m_end;
}
