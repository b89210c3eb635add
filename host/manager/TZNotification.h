#pragma once

#include <QObject>
#include <QString>

#include "RecordingEnd.h"

// Carries bus events onto the GUI thread: it lives in the thread that first asks for it (main
// creates it before anything else), so signals emitted from a capture or encoder thread reach
// their GUI receivers queued, with copied arguments.
// Safe from any thread.
class TZNotification : public QObject {
    Q_OBJECT

public:
    // Created on first use, never destroyed.
    static TZNotification* instance();

    // Emits the signal that belongs to name, copying the value behind payload. Unknown names do
    // nothing; so does a missing payload for a name that needs one.
    void notify(const QString& name, void* payload);

signals:
    void find_new_version();
    void hook_freq_error(int freq);
    void mic_not_found();
    void sg_init_string(QString text);
    void sg_encode_error(QString text);
    void sg_recording_ended(RecordingEnd end);

private:
    TZNotification();
};
