#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class ICommon;

// What one recording is made with: the global variables the settings dialog, the control bar,
// the area selector and the host publish, read once when a recording starts ("INIT" to the
// encode plug-in) so that nothing changes under a running recording. Keys and their stored
// values are those of the published variables (listed in RecordingSettings.cpp).
// A plain value: made and used on the thread that delivers the encode plug-in's messages.
struct RecordingSettings {
    int fps = 0;
    bool isMouse = false;  // draw the cursor
    bool live = false;     // broadcast to url/key
    bool local = false;    // a file is written too (alone when not live)
    QRect movieRect;       // the recorded part of the screen
    QString url;           // live only
    QString key;           // live only: the stream key
    QString dir;           // file only
    QString fileName;      // file only
    QString format;        // file only: ".mp4" or ".flv"
    std::optional<int> destLevel;  // live output size step; unset keeps the captured size
    int bitrate = 0;               // live video rate (kbit/s)
    bool highQuality = false;      // live: the encoder's quality target decides the rate
    int sampleRate = 0;            // sound rate of the host's sound devices
    int frameQuality = 0;          // file rate step (0 or unset: the quality target decides)
    int encodeLevel = -1;          // file quality target
    double audioDelay = 0;         // seconds the sound runs ahead of the picture
    QString existing;              // an existing file: "refuse", "overwrite", else numbered

    // A file is written: alone, or beside the stream.
    bool savesFile() const { return !live || local; }

    // Reads the variables from common (none when it is null). A required variable that is
    // unset ends the reading: missing gets its text and the result is empty. Variables of the
    // other output (url and key of a file recording, the file's of a stream alone) are not
    // required.
    static std::optional<RecordingSettings> read(
        ICommon* common, const std::function<void(const QString& missingText)>& missing);
};
