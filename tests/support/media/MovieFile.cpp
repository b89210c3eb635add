/*
 * Runs ffprobe for a file's codec names, video size, duration and start time. When asked, it also
 * runs ffmpeg's volumedetect filter over the audio for the mean volume. Both tools are looked up
 * on PATH and given up to a minute each. Their output is parsed as it is, so a file the tools
 * cannot read leaves the fields unset.
 */
#include "MovieFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

MovieFile MovieFile::read(const QString& path, bool measureSound) {
    MovieFile movie;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height",
                   "-show_entries", "format=duration,start_time", "-of", "json", path});
    ffprobe.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    // With several streams of one type, the last one listed wins.
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == "video") {
            movie.videoCodec = stream.value("codec_name").toString();
            movie.width = stream.value("width").toInt();
            movie.height = stream.value("height").toInt();
        } else if (stream.value("codec_type").toString() == "audio") {
            movie.audioCodec = stream.value("codec_name").toString();
        }
    }
    movie.seconds = root.value("format").toObject().value("duration").toString().toDouble();
    movie.startSeconds = root.value("format").toObject().value("start_time").toString().toDouble();
    if (!measureSound)
        return movie;

    QProcess ffmpeg;
    // "-map 0:a" keeps only the audio and "-f null" discards the output, so only the filter's
    // report is used.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-hide_banner", "-i", path, "-map", "0:a",
                                            "-af", "volumedetect", "-f", "null", "-"});
    ffmpeg.waitForFinished(60000);
    // volumedetect reports on stderr a line such as "mean_volume: -23.4 dB", read here as -23.4;
    // without a match the field keeps its value.
    static const QRegularExpression mean(QStringLiteral("mean_volume: (-?[0-9.]+) dB"));
    const QRegularExpressionMatch match =
        mean.match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    if (match.hasMatch())
        movie.meanVolumeDb = match.captured(1).toDouble();
    return movie;
}
