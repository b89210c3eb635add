#pragma once

#include <QString>

// A recording read back with FFmpeg's tools.
struct MovieFile {
    QString videoCodec, audioCodec;
    int width = 0, height = 0;
    double seconds = 0;
    double startSeconds = 0;  // the container's first timestamp
    // Mean loudness of the sound track in dB (ffmpeg volumedetect); about -91 is digital
    // silence, -200 stands for "not measured".
    double meanVolumeDb = -200;

    // ffprobe's streams and duration; with `measureSound` also the loudness.
    static MovieFile read(const QString& path, bool measureSound = false);
};
