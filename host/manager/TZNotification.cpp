/*
 * Turns a bus message name and an untyped payload into one typed Qt signal on a single
 * process-wide relay. Each signal carries its own copy of the value, so a receiver on the GUI
 * thread does not depend on the sender's payload.
 */
#include "TZNotification.h"

TZNotification::TZNotification() : QObject(nullptr) {}

TZNotification* TZNotification::instance() {
    // A function-local static is initialised once, even when several threads ask first at the same
    // time, and it is never deleted.
    static TZNotification* const relay = new TZNotification();
    return relay;
}

void TZNotification::notify(const QString& name, void* payload) {
    if (name == QLatin1String("FIND_NEW_VERSION")) {
        emit find_new_version();
    } else if (name == QLatin1String("MIC_NOT_FOUND")) {
        emit mic_not_found();
    } else if (!payload) {
        // The remaining names carry a value; without one there is nothing to report.
        return;
    } else if (name == QLatin1String("HOOK_FREQ_ERROR")) {
        // The name fixes the payload's type: int here, QString for the two text names and
        // RecordingEnd for the last; the caller must pass a pointer to that type.
        emit hook_freq_error(*static_cast<int*>(payload));
    } else if (name == QLatin1String("INIT_STRING")) {
        emit sg_init_string(*static_cast<QString*>(payload));
    } else if (name == QLatin1String("ENCODE_ERROR")) {
        emit sg_encode_error(*static_cast<QString*>(payload));
    } else if (name == QLatin1String("RECORDING_ENDED")) {
        emit sg_recording_ended(*static_cast<RecordingEnd*>(payload));
    }
}
