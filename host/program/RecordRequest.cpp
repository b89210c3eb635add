/*
 * Reads and checks the --record command-line options into a RecordRequest before any screen
 * exists. add_options registers them and mentioned tells whether any was given. from validates
 * them in a fixed order and stops at the first bad one with a message naming it. Helpers read
 * whole numbers in a range, the capture rectangle and the output path. The last two methods turn a
 * request back into the masked stream target and the file path.
 */
#include "RecordRequest.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "GX_MovieInfo.h"

namespace {

// These are all the options besides --record itself. Any of them makes mentioned true, and any of
// them without --record is refused by from.
const char* const kRecordOnly[] = {"duration", "output", "area", "fps", "live", "key", "no-audio",
                                   "overwrite"};

// Spaces around the number are allowed. *value is written even when it is out of range: " 70" for
// 5 to 60 stores 70 and returns false.
bool read_int(const QString& text, int low, int high, int* value) {
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok && *value >= low && *value <= high;
}

// Needs exactly four comma-separated numbers: X and Y from 0, width and height from kMinSide, all
// at most 100000. "0,0,64" has three parts and fails at once, and area is written only on success.
QString read_area(const QString& text, QRect* area) {
    const QStringList parts = text.split(QLatin1Char(','));
    int v[4] = {0, 0, 0, 0};
    bool ok = parts.size() == 4;
    // The loop stops at the first part that fails.
    for (int i = 0; ok && i < 4; ++i)
        ok = read_int(parts[i], i < 2 ? 0 : RecordRequest::kMinSide, 100000, &v[i]);
    if (!ok)
        return QStringLiteral("--area needs X,Y,W,H with X,Y >= 0 and W,H >= %1, got '%2'.")
            .arg(RecordRequest::kMinSide)
            .arg(text);
    // The encoder works on 4:2:0 pictures, whose sides must be even.
    if (v[2] % 2 || v[3] % 2)
        return QStringLiteral("--area needs an even width and height, got %1x%2.")
            .arg(v[2])
            .arg(v[3]);
    *area = QRect(v[0], v[1], v[2], v[3]);
    // An empty string means the area was accepted.
    return QString();
}

// A relative path is resolved against the current folder. For example, "out/a.b.mp4" gives folder
// <cwd>/out, name "a.b" and format ".mp4". The suffix check is case-sensitive, so "a.MP4" is
// refused.
QString read_output(const QString& text, RecordRequest* request) {
    const QFileInfo file(QDir::current().absoluteFilePath(text));
    const QString suffix = QLatin1Char('.') + file.suffix();
    if (suffix != QLatin1String(".mp4") && suffix != QLatin1String(".flv"))
        return QStringLiteral("--output must end in .mp4 or .flv, got '%1'.").arg(text);
    // A bare ".mp4" has an empty base name.
    if (file.completeBaseName().isEmpty())
        return QStringLiteral("--output needs a file name before '%1'.").arg(suffix);
    request->folder = file.absolutePath();
    request->fileName = file.completeBaseName();
    request->format = suffix;
    return QString();
}

}  // namespace

void RecordRequest::add_options(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("record"),
                      QStringLiteral("Record without the buttons: start at once, stop after "
                                     "--duration, print where the file went and exit. Needs "
                                     "--duration and --output, --live or both. Exit status: 0 "
                                     "saved, 2 bad arguments, 3 the recording did not start "
                                     "(also: no display), 4 the output failed while recording.")));
    parser.addOption(QCommandLineOption(QStringLiteral("duration"),
                      QStringLiteral("Length of the recording in whole seconds (1 to 86399)."),
                      QStringLiteral("seconds")));
    parser.addOption(QCommandLineOption(QStringLiteral("output"),
                      QStringLiteral("File to write, ending in .mp4 or .flv; its folder must "
                                     "exist and be writable, and the file must not exist "
                                     "(see --overwrite)."),
                      QStringLiteral("path")));
    parser.addOption(QCommandLineOption(QStringLiteral("overwrite"),
                      QStringLiteral("Replace the --output file if it exists (without it an "
                                     "existing file is never touched).")));
    parser.addOption(QCommandLineOption(QStringLiteral("area"),
                      QStringLiteral("Record this rectangle of the screen instead of all of "
                                     "it (even width and height, at least 64)."),
                      QStringLiteral("x,y,w,h")));
    parser.addOption(QCommandLineOption(QStringLiteral("fps"),
                      QStringLiteral("Frames per second, 5 to 60 (default: the settings')."),
                      QStringLiteral("n")));
    parser.addOption(QCommandLineOption(QStringLiteral("live"),
                      QStringLiteral("Stream to this rtmp:// address; with --output the file "
                                     "is saved as well, from the same encode."),
                      QStringLiteral("url")));
    parser.addOption(QCommandLineOption(QStringLiteral("key"),
                      QStringLiteral("Stream key appended to the --live address."),
                      QStringLiteral("key")));
    parser.addOption(QCommandLineOption(QStringLiteral("no-audio"),
                      QStringLiteral("Switch the microphone and the system sound off for this "
                                     "recording (the movie keeps a silent sound track).")));
}

// Also true for --duration alone, without --record.
bool RecordRequest::mentioned(const QCommandLineParser& parser) {
    if (parser.isSet(QStringLiteral("record")))
        return true;
    for (const char* name : kRecordOnly) {
        if (parser.isSet(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

// Checks run in a fixed order and return at the first failure. That leaves *error set and a
// default request whose empty fileName and liveUrl make saves() and live() false. On success
// *error is cleared.
RecordRequest RecordRequest::from(const QCommandLineParser& parser, QString* error) {
    RecordRequest request;
    auto fail = [&](const QString& text) {
        *error = text;
        return RecordRequest();
    };
    // Without --record, the first recording-only option in kRecordOnly order is the one named.
    if (!parser.isSet(QStringLiteral("record"))) {
        for (const char* name : kRecordOnly) {
            if (parser.isSet(QString::fromLatin1(name)))
                return fail(QStringLiteral("--%1 works only with --record.").arg(name));
        }
    }
    if (!parser.isSet(QStringLiteral("duration")))
        return fail(QStringLiteral("--record needs --duration."));
    // Accepts 1 to kMaxSeconds: 0 would record nothing, and 86400 is more than the panel's
    // 23:59:59 can hold.
    if (!read_int(parser.value(QStringLiteral("duration")), 1, kMaxSeconds, &request.seconds))
        return fail(QStringLiteral("--duration needs whole seconds from 1 to %1, got '%2'.")
                        .arg(kMaxSeconds)
                        .arg(parser.value(QStringLiteral("duration"))));

    const bool output = parser.isSet(QStringLiteral("output"));
    const bool live = parser.isSet(QStringLiteral("live"));
    if (!output && !live)
        return fail(QStringLiteral("--record needs --output, --live or both."));
    if (output) {
        if (const QString e = read_output(parser.value(QStringLiteral("output")), &request);
            !e.isEmpty())
            return fail(e);
        // --overwrite is read only here; without --output it is an error, not ignored.
        request.overwrite = parser.isSet(QStringLiteral("overwrite"));
    } else if (parser.isSet(QStringLiteral("overwrite"))) {
        return fail(QStringLiteral("--overwrite works only with --output."));
    }
    if (live) {
        request.liveUrl = parser.value(QStringLiteral("live"));
        // The settings panel accepts no other address, so say so before anything starts.
        if (!request.liveUrl.startsWith(QLatin1String("rtmp://")) || request.liveUrl.size() <= 9)
            return fail(QStringLiteral("--live needs an address like rtmp://host/app, got '%1'.")
                            .arg(request.liveUrl));
        // An absent --key gives an empty key, which shown_live_target then leaves out.
        request.key = parser.value(QStringLiteral("key"));
    } else if (parser.isSet(QStringLiteral("key"))) {
        return fail(QStringLiteral("--key works only with --live."));
    }
    if (parser.isSet(QStringLiteral("area"))) {
        if (const QString e = read_area(parser.value(QStringLiteral("area")), &request.area);
            !e.isEmpty())
            return fail(e);
    }
    // Without --fps the value stays 0.
    if (parser.isSet(QStringLiteral("fps")) &&
        !read_int(parser.value(QStringLiteral("fps")), 5, 60, &request.fps))
        return fail(QStringLiteral("--fps needs a whole number from 5 to 60, got '%1'.")
                        .arg(parser.value(QStringLiteral("fps"))));
    request.audio = !parser.isSet(QStringLiteral("no-audio"));
    error->clear();
    return request;
}

QString RecordRequest::shown_live_target() const {
    const QString target = key.isEmpty() ? liveUrl : liveUrl + QLatin1Char('/') + key;
    const QByteArray utf8 = target.toUtf8();
    return QString::fromStdString(GX::maskedTarget(utf8.constData(), size_t(utf8.size()) + 1));
}

// No separator goes before format, which keeps its dot: /tmp, clip and .mp4 give /tmp/clip.mp4.
QString RecordRequest::output_path() const {
    return folder + QLatin1Char('/') + fileName + format;
}
