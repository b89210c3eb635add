/*
 * Loads the sound mixer, picture mixer, encoder and screen item plug-ins, and wires them the way
 * the host does. It then stands in for the host's other receivers on the message bus, keeping
 * their texts in a locked list and waking a waiting loop on the GUI thread. A test publishes
 * settings as global variables, starts the screen, starts recording, and runs the event loop with
 * runFor or runUntil. It then stops recording, which also waits for the file to be finished, and
 * stops the screen.
 */
#include "LoadedRecorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "ICaptureBase.h"
#include "ICommon.h"
#include "IItem.h"

LoadedRecorder::LoadedRecorder() {
    auto* audio = dynamic_cast<ICaptureBase*>(load(QStringLiteral("kestrova/KSMixAudio.so")));
    auto* video = dynamic_cast<ICaptureBase*>(load(QStringLiteral("kestrova/KSMixVideo.so")));
    auto* encode = dynamic_cast<ICaptureBase*>(load(QStringLiteral("kestrova/KSEncode.so")));
    IBase* item = load(QStringLiteral("ui/KSScreenItem.so"));
    // If any plug-in fails to load, setup ends here: nothing is served, attached, initialised or
    // put on the bus, and m_encode and m_item stay unset.
    if (!servicesLoaded() || !audio || !video || !encode || !dynamic_cast<IItem*>(item)) {
        addError(QStringLiteral("a plug-in did not load"));
        return;
    }
    for (IBase* plugin : {static_cast<IBase*>(audio), static_cast<IBase*>(video),
                          static_cast<IBase*>(encode), item})
        serve(plugin);
    // As the host's start_plugins: the encoder gets its sources, then every init().
    encode->attach_video(video);
    encode->attach_audio(audio);
    for (IBase* plugin : {static_cast<IBase*>(audio), static_cast<IBase*>(video),
                          static_cast<IBase*>(encode), item})
        plugin->init();
    bus().add("KSMixAudio", audio);
    bus().add("KSMixVideo", video);
    bus().add("KSEncode", encode);
    bus().add("KSScreenItem", item);
    // A STOP from the library to the control bar is counted. It ends the recording as the control
    // bar would, then wakes runUntil so it can re-check its condition. Every message is answered
    // with 1.
    bus().addHandler("KSControlBar", [this](const char* msg, void*) {
        if (qstrcmp(msg, "STOP") == 0) {
            ++m_controlBarStops;
            stopRecording();
            wakeWaiter();
        }
        return 1;
    });
    bus().addHandler("KSStateBar", [this](const char* msg, void* payload) {
        keepText(QStringLiteral("KSStateBar ") + QString::fromUtf8(msg),
                 QString::fromUtf8(static_cast<const char*>(payload)));
        return 1;
    });
    bus().addHandler("TZMain", [this](const char* msg, void* payload) {
        // Only ENCODE_ERROR with a payload is kept; its payload is a QString, not a UTF-8 string.
        // All other main-window messages are accepted and dropped.
        if (qstrcmp(msg, "ENCODE_ERROR") == 0 && payload)
            keepText(QStringLiteral("TZMain ENCODE_ERROR"), *static_cast<QString*>(payload));
        return 1;
    });
    bus().addHandler("KSNetWork", [this](const char* msg, void* payload) {
        keepText(QStringLiteral("KSNetWork ") + QString::fromUtf8(msg),
                 QString::fromUtf8(static_cast<const char*>(payload)));
        return 1;
    });
    m_encode = encode;
    m_item = item;
}

void LoadedRecorder::keepText(const QString& entry, const QString& text) {
    {
        // The lock covers only the append, so texts() can read consistently while a handler adds;
        // the wake is sent after the lock is released.
        std::lock_guard<std::mutex> lock(m_lock);
        m_texts << entry + QLatin1Char('|') + text;
    }
    wakeWaiter();
}

void LoadedRecorder::wakeWaiter() {
    // The recheck is queued to qApp, so it runs on the GUI thread inside runUntil's loop,
    // whichever thread sent the message. When no one is waiting, m_recheck is empty and the wake
    // does nothing.
    QMetaObject::invokeMethod(
        qApp,
        [this] {
            if (m_recheck)
                m_recheck();
        },
        Qt::QueuedConnection);
}

QStringList LoadedRecorder::texts(const QString& entry) const {
    std::lock_guard<std::mutex> lock(m_lock);
    QStringList found;
    // The '|' makes matching exact. For example, "KSNetWork REPORT" does not match "KSNetWork
    // REPORT_VERSION|url". For "TZMain ENCODE_ERROR|text", the text after the bar is returned.
    for (const QString& line : m_texts)
        if (line.startsWith(entry + QLatin1Char('|')))
            found << line.mid(entry.size() + 1);
    return found;
}

void LoadedRecorder::publish(const PipelineSettings& s) {
    // An empty dir falls back to TMPDIR. For example, fileName "long" with format ".flv" gives
    // "$TMPDIR/long.flv", the path tests later read back.
    const QString dir = s.dir.isEmpty() ? QString::fromLocal8Bit(qgetenv("TMPDIR")) : s.dir;
    m_outputFile = dir + QLatin1Char('/') + s.fileName + s.format;
    ICommon& c = common();
    c.setGlobalVar("ControlBar/isLive", s.live);
    c.setGlobalVar("ControlBar/isPre", false);
    c.setGlobalVar("MovieRect", s.movieRect);
    c.setGlobalVar("SettingWidget/fps", s.fps);
    c.setGlobalVar("SettingWidget/isMouse", s.isMouse);
    c.setGlobalVar("SettingWidget/dir", dir);
    c.setGlobalVar("SettingWidget/fileName", s.fileName);
    c.setGlobalVar("SettingWidget/bitrate", s.bitrate);
    c.setGlobalVar("SettingWidget/highquality", s.highQuality);
    // Without a destLevel, the variable is not written at all.
    if (s.destLevel)
        c.setGlobalVar("SettingWidget/destlevel", *s.destLevel);
    c.setGlobalVar("SettingWidget/url", s.url);
    c.setGlobalVar("SettingWidget/pwd", s.key);
    c.setGlobalVar("SettingWidget/format", s.format);
    c.setGlobalVar("SettingWidget/audio_delay", QString::number(s.audioDelay));
    c.setGlobalVar("SettingWidget/frame_quality", s.frameQuality);
    c.setGlobalVar("SettingWidget/encode_level", s.encodeLevel);
    c.setGlobalVar("VoiceControl/isMic", s.mic);
    c.setGlobalVar("VoiceControl/isSys", s.sys);
    c.setGlobalVar("VoiceControl/micValue", s.micValue);
    c.setGlobalVar("VoiceControl/sysValue", s.sysValue);
    // The harness names its files and reads them back by that name: a file of an earlier case
    // is replaced, not kept beside a numbered new one.
    c.setGlobalVar("Encode/existing", QStringLiteral("overwrite"));
}

void LoadedRecorder::startScreen() {
    bus().send_msg("KSScreenItem", "START", nullptr);
}

void LoadedRecorder::stopScreen() {
    bus().send_msg("KSScreenItem", "STOP", nullptr);
}

bool LoadedRecorder::startRecording() {
    // If INIT is refused, START is never sent and m_recording stays false, so a later
    // stopRecording sends nothing.
    if (!bus().send_msg("KSEncode", "INIT", nullptr))
        return false;
    m_recording = true;
    bus().send_msg("KSEncode", "START", nullptr);
    return true;
}

void LoadedRecorder::stopRecording() {
    // The exchange makes the stop happen once, even when both the control-bar handler and the test
    // call it.
    if (m_recording.exchange(false)) {
        bus().send_msg("KSEncode", "STOP", nullptr);
        // A file is finished on a thread of its own after the stop: the tests read it next.
        bus().send_msg("KSEncode", "WAIT_FINISHED", nullptr);
    }
}

void LoadedRecorder::runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool LoadedRecorder::runUntil(const std::function<bool()>& done, int boundMs) {
    QEventLoop loop;
    // The lambda refers to locals of this call. It is cleared before returning, so a wake queued
    // later finds nothing to run.
    m_recheck = [&] {
        if (done())
            loop.quit();
    };
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    // The condition is checked before waiting, so a condition already met costs no loop. The final
    // re-check returns false only when the time bound ran out first.
    if (!done())
        loop.exec();
    m_recheck = nullptr;
    return done();
}
