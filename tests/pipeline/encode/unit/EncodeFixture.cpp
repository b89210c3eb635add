/*
 * Wires an encode object to a test bus, a common-variable store and a log. It collects what it
 * sends to the network and state-bar targets. The publish helpers set the global variables that a
 * file or live recording reads. The handlers append under m_lock, and the getters return copies
 * taken under that lock.
 */
#include "EncodeFixture.h"

#include <QRegularExpression>

const QRect EncodeFixture::kRect(100, 50, 1280, 720);

EncodeFixture::EncodeFixture() {
    m_encode.m_host = &m_bus;
    m_encode.m_common = &m_common;
    m_encode.m_log = &m_log;
    // Every KSNetWork payload is taken as a UTF-8 text and kept as a report, whatever the message.
    m_bus.addHandler("KSNetWork", [this](const char*, void* payload) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_reports << QString::fromUtf8(static_cast<const char*>(payload));
        return 1;
    });
    m_bus.addHandler("KSStateBar", [this](const char* msg, void* payload) {
        std::lock_guard<std::mutex> lock(m_lock);
        const QString text = QString::fromUtf8(static_cast<const char*>(payload));
        // Messages other than UPDATE_STATE and UPDATE_ENCODE are dropped but still answered 1.
        if (qstrcmp(msg, "UPDATE_STATE") == 0)
            m_states << text;
        else if (qstrcmp(msg, "UPDATE_ENCODE") == 0)
            m_progress << text;
        return 1;
    });
}

void EncodeFixture::publishFileSettings(const QString& dir) {
    set("SettingWidget/fps", 25);
    set("SettingWidget/isMouse", true);
    set("ControlBar/isLive", false);
    set("MovieRect", kRect);
    set("SettingWidget/dir", dir);
    set("SettingWidget/fileName", QStringLiteral("a"));
    set("SettingWidget/format", QStringLiteral(".mp4"));
    set("SettingWidget/bitrate", 1500);
    set("SettingWidget/highquality", false);
    set("SYS_HOOK_FREQ", 48000);
    set("SettingWidget/frame_quality", 1);
    set("SettingWidget/encode_level", 2);
    set("SettingWidget/destlevel", 0);
    set("SettingWidget/url", QStringLiteral("rtmp://server/app/"));
    set("SettingWidget/pwd", QStringLiteral("k"));
}

void EncodeFixture::publishLiveSettings(const QString& url, const QString& key) {
    // A live recording reuses every file setting, then overrides isLive, url and pwd; the dir is
    // set but not checked here.
    publishFileSettings(QStringLiteral("/unused"));
    set("ControlBar/isLive", true);
    set("SettingWidget/url", url);
    set("SettingWidget/pwd", key);
}

QStringList EncodeFixture::errors() const {
    // Keeps only lines beginning "ERROR|", such as "ERROR|initGXAVInfo|SettingWidget/fps is not
    // set ... ".
    return m_log.lines().filter(QRegularExpression(QStringLiteral("^ERROR\\|")));
}

QStringList EncodeFixture::reports() const {
    // The copy is taken under the lock the handlers append under, so it is never read mid-append.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reports;
}

QStringList EncodeFixture::states() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_states;
}

QStringList EncodeFixture::progressTexts() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_progress;
}
