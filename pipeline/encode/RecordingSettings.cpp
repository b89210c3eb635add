/*
 * Reads one recording's settings from the host's global variables in a fixed order and stops at
 * the first required variable that is unset. A Reader wraps the lookup: optional() returns a null
 * QVariant for an unset variable or a missing common, and required() also reports the given text
 * through the missing callback. Which groups are required depends on the output: live reads url
 * and key, and a saved file reads dir, name and format.
 */
#include "RecordingSettings.h"

#include <QVariant>

#include "ICommon.h"

namespace {

// One reading: a required variable that is unset reports its text once and fails the rest.
class Reader {
public:
    Reader(ICommon* common, const std::function<void(const QString&)>& missing)
        : m_common(common), m_missing(missing) {}

    // A null common yields a null QVariant, so every required variable then fails.
    QVariant optional(const char* name) const {
        return m_common ? m_common->globalVar(name) : QVariant();
    }
    bool required(const char* name, const char* missingText, QVariant& value) const {
        value = optional(name);
        if (!value.isNull())
            return true;
        // Reported once: the caller returns right after a false, so later variables are never
        // read.
        m_missing(QString::fromUtf8(missingText));
        return false;
    }

private:
    ICommon* m_common;
    // Held by reference: the Reader lives only inside read(), where the callback outlives it.
    const std::function<void(const QString&)>& m_missing;
};

}  // namespace

std::optional<RecordingSettings> RecordingSettings::read(
    ICommon* common, const std::function<void(const QString&)>& missing) {
    const Reader r(common, missing);
    RecordingSettings s;
    QVariant v;
    if (!r.required("SettingWidget/fps", "SettingWidget/fps is not set ... ", v))
        return std::nullopt;
    s.fps = v.toInt();
    if (!r.required("SettingWidget/isMouse", "SettingWidget/isMouse is not set ... ", v))
        return std::nullopt;
    s.isMouse = v.toBool();
    if (!r.required("ControlBar/isLive", "SettingWidget/isLive is not set ... ", v))
        return std::nullopt;
    s.live = v.toBool();
    // Settings written before both outputs could be chosen hold no "isLocal": then the file is
    // the other choice.
    v = r.optional("ControlBar/isLocal");
    // Example: isLive true with no isLocal gives local false, so savesFile() asks for the file
    // variables only when not live.
    s.local = v.isNull() ? !s.live : v.toBool();
    if (!r.required("MovieRect", "SettingWidget/MovieRect is not set ... ", v))
        return std::nullopt;
    s.movieRect = v.toRect();

    if (s.live) {
        v = r.optional("SettingWidget/destlevel");
        if (!v.isNull())
            s.destLevel = v.toInt();
        if (!r.required("SettingWidget/url", "SettingWidget/url is not set ... ", v))
            return std::nullopt;
        s.url = v.toString();
        if (!r.required("SettingWidget/pwd", "SettingWidget/pwd is not set ... ", v))
            return std::nullopt;
        s.key = v.toString();
    }
    if (s.savesFile()) {
        if (!r.required("SettingWidget/dir", "SettingWidget/dir is not set ... ", v))
            return std::nullopt;
        s.dir = v.toString();
        if (!r.required("SettingWidget/fileName", "SettingWidget/fileName is not set ... ", v))
            return std::nullopt;
        s.fileName = v.toString();
        if (!r.required("SettingWidget/format", "SettingWidget/format is not set ... ", v))
            return std::nullopt;
        s.format = v.toString();
    }

    if (!r.required("SettingWidget/bitrate", "SettingWidget/bitrate is not set ... ", v))
        return std::nullopt;
    s.bitrate = v.toInt();
    if (!r.required("SettingWidget/highquality", "SettingWidget/highquality is not set ... ", v))
        return std::nullopt;
    s.highQuality = v.toBool();
    if (!r.required("SYS_HOOK_FREQ", "SYS_HOOK_FREQ is not set ... ", v))
        return std::nullopt;
    s.sampleRate = v.toInt();

    v = r.optional("SettingWidget/frame_quality");
    s.frameQuality = v.isNull() ? 0 : v.toInt();
    v = r.optional("SettingWidget/encode_level");
    bool levelOk = false;
    // An unset level leaves levelOk false, and a non-numeric or negative one is refused as well,
    // all with the same message.
    s.encodeLevel = v.isNull() ? -1 : v.toInt(&levelOk);
    if (!levelOk || s.encodeLevel < 0) {
        missing(QStringLiteral("encode_level is not set ... "));
        return std::nullopt;
    }
    bool isNumber = false;
    // A missing or non-numeric delay counts as no delay.
    const double delay = r.optional("SettingWidget/audio_delay").toDouble(&isNumber);
    s.audioDelay = isNumber ? delay : 0.0;
    s.existing = r.optional("Encode/existing").toString();
    return s;
}
