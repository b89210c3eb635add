#pragma once

#include <QElapsedTimer>
#include <optional>

#include "RecordingEnd.h"

// Follows one recording from its start to its stop, so the encode plug-in can tell the host how
// it ended: the target, the recorded time without pauses and the first output failure.
// Used on the encode plug-in's owner thread only.
class RecordingEndReport {
public:
    // The target the next start records to (set when the settings are read).
    void prepare(const QString& target, bool live);
    void started();
    void paused();
    void resumed();
    // The first failure wins: what follows it is a consequence.
    void failed(const QString& why);
    // How the running recording ended; nothing when none was running (a stop while idle).
    std::optional<RecordingEnd> stopped();

private:
    RecordingEnd m_end;
    bool m_running = false;
    QElapsedTimer m_sinceResume;  // invalid while paused
};
