#pragma once

#include <QMetaType>
#include <QString>

// How a recording ended: the payload of "RECORDING_ENDED", which the encode plug-in sends to
// "TZMain" once its "STOP" has returned (a file target is then complete on disk). The payload
// belongs to the sender for the duration of the call; receivers copy it.
struct RecordingEnd {
    // The file written, or the stream's address without its key.
    QString target;
    bool live = false;
    // Why the output failed while recording; empty when the recording ended as asked.
    QString failure;
    // Recorded time, pauses left out.
    qint64 recordedMs = 0;

    bool failed() const { return !failure.isEmpty(); }
};
Q_DECLARE_METATYPE(RecordingEnd)
