#pragma once

#include <QCommandLineParser>
#include <QRect>
#include <QString>

// What a scripted recording (--record) was asked to do, checked as far as it can be without a
// screen. A local file (folder + "/" + fileName + format, the three values the settings panel
// publishes), a live stream (liveUrl + key), or both from one encode.
class RecordRequest {
public:
    // Longest timed recording the settings panel can express (23:59:59).
    static constexpr int kMaxSeconds = 24 * 3600 - 1;
    // The smallest side the area selection accepts.
    static constexpr int kMinSide = 64;

    // Registers --record and the options that only make sense with it.
    static void add_options(QCommandLineParser& parser);
    // True when any recording option was given (with or without --record).
    static bool mentioned(const QCommandLineParser& parser);
    // Reads the options of a parsed command line; on a wrong value error names it and the
    // request is not usable.
    static RecordRequest from(const QCommandLineParser& parser, QString* error);

    int seconds = 0;
    QString folder;
    QString fileName;
    QString format;  // ".mp4" or ".flv"
    QRect area;      // null: the full screen
    int fps = 0;     // 0: the frame rate the settings panel holds
    QString liveUrl;
    QString key;
    bool audio = true;
    bool overwrite = false;  // replace an existing --output file (else refused)

    bool live() const { return !liveUrl.isEmpty(); }
    // A file is written (alone, or beside the stream).
    bool saves() const { return !fileName.isEmpty(); }
    // The stream's address and key as they may be shown: the key masked.
    QString shown_live_target() const;
    QString output_path() const;
};
