// Kestrova's side of the capture benchmark: one local recording made by the real plug-ins from a
// runnable tree, driven on the bus exactly as the control bar drives it.
//
//   capture_kestrova --app APP_DIR --out-dir DIR --file-name FILE_NAME --rect X,Y,W,H
//                    [--fps 30] [--level 0] [--quality 0] [--mouse 1] [--format .mp4]
//                    [--seconds S]
//
// Loads tzbase/TZCommon, TZConfig, TZLog, kestrova/KSMixAudio, KSMixVideo, KSEncode and
// ui/KSScreenItem from APP_DIR, fills their services as the host does, attaches both mixers to
// the encode plug-in, runs every init(), publishes the settings as global variables (system
// sound on, microphone off), then: "START" to KSScreenItem, "INIT" and "START" to KSEncode, the
// GUI event loop until SIGINT (or S seconds, default unbounded), "STOP" to KSEncode and to
// KSScreenItem. The file is DIR/FILE_NAME + format. Prints key=value lines (monotonic seconds
// since the program started) on standard output; exit status 3 when a plug-in is missing,
// 4 when "INIT" fails.
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QMap>
#include <QRect>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "ICaptureBase.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"

namespace {

std::atomic<bool> g_stopRequested{false};

void onSignal(int) { g_stopRequested.store(true); }

double monotonic() {
    static const double origin = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    }();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9 - origin;
}

// The host's routing, reduced to the modules loaded here. Messages to modules that are not part
// of a headless recording (status bar, control bar, main window, network) are answered 0, as the
// host answers for an unregistered name; the few that matter to the benchmark are noted.
class BenchHost : public IBase {
public:
    void init() override {}
    void add(const char* name, IBase* plugin) { m_plugins.insert(name, plugin); }
    int send_msg(const char* target, const char* msg, void* payload) override {
        if (!target || !msg)
            return 0;
        if (!std::strcmp(target, "KSControlBar") && !std::strcmp(msg, "STOP")) {
            // The encode plug-in reports an output failure; the control bar would stop.
            std::fprintf(stderr, "capture_kestrova: output failure reported at %.3f s\n",
                         monotonic());
            m_failed.store(true);
            g_stopRequested.store(true);
        } else if (!std::strcmp(target, "KSStateBar") && !std::strcmp(msg, "UPDATE_ENCODE")) {
            m_progress.fetch_add(1);
        } else if (!std::strcmp(target, "TZMain") && !std::strcmp(msg, "ENCODE_ERROR") &&
                   payload) {
            std::fprintf(stderr, "capture_kestrova: %s\n",
                         qUtf8Printable(*static_cast<QString*>(payload)));
        }
        const auto it = m_plugins.constFind(QString::fromUtf8(target));
        return it == m_plugins.cend() ? 0 : it.value()->recv_msg(msg, payload);
    }
    bool failed() const { return m_failed.load(); }
    int progress() const { return m_progress.load(); }

private:
    QMap<QString, IBase*> m_plugins;  // filled before any plug-in thread runs; read-only after
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_progress{0};
};

IBase* loadPlugin(const QString& app, const char* relative) {
    const QByteArray path = (app + '/' + QString::fromLatin1(relative)).toUtf8();
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "capture_kestrova: %s\n", dlerror());
        return nullptr;
    }
    auto factory = reinterpret_cast<GetPluginObjectFn>(dlsym(handle, "get_plugin_object"));
    return factory ? factory() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString appDir, outDir, name, format = QStringLiteral(".mp4");
    QRect rect;
    int fps = 30, level = 0, quality = 0;
    bool mouse = true;
    double seconds = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--app") appDir = value;
        else if (key == "--out-dir") outDir = value;
        else if (key == "--file-name") name = value;
        else if (key == "--format") format = value;
        else if (key == "--fps") fps = value.toInt();
        else if (key == "--level") level = value.toInt();
        else if (key == "--quality") quality = value.toInt();
        else if (key == "--mouse") mouse = value.toInt() != 0;
        else if (key == "--seconds") seconds = value.toDouble();
        else if (key == "--rect") {
            const QStringList p = value.split(',');
            if (p.size() == 4)
                rect = QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
        }
    }
    if (appDir.isEmpty() || outDir.isEmpty() || name.isEmpty() || rect.isEmpty()) {
        std::fprintf(stderr, "usage: capture_kestrova --app DIR --out-dir DIR --file-name NAME "
                             "--rect X,Y,W,H [--fps N] [--level N] [--quality N] [--mouse 0|1] "
                             "[--format .mp4] [--seconds S]\n");
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const struct {
        const char* bus;
        const char* file;
    } modules[] = {{"TZCommon", "tzbase/TZCommon.so"},     {"TZConfig", "tzbase/TZConfig.so"},
                   {"TZLog", "tzbase/TZLog.so"},           {"KSMixAudio", "kestrova/KSMixAudio.so"},
                   {"KSMixVideo", "kestrova/KSMixVideo.so"}, {"KSEncode", "kestrova/KSEncode.so"},
                   {"KSScreenItem", "ui/KSScreenItem.so"}};
    static BenchHost bus;  // the plug-ins keep this pointer for the life of the process
    QMap<QString, IBase*> plugins;
    for (const auto& m : modules) {
        IBase* plugin = loadPlugin(appDir, m.file);
        if (!plugin) {
            std::fprintf(stderr, "capture_kestrova: cannot load %s\n", m.file);
            return 3;
        }
        plugins.insert(QString::fromLatin1(m.bus), plugin);
        bus.add(m.bus, plugin);
    }
    auto* common = dynamic_cast<ICommon*>(plugins.value("TZCommon"));
    auto* config = dynamic_cast<IConfig*>(plugins.value("TZConfig"));
    auto* logs = dynamic_cast<ILogManager*>(plugins.value("TZLog"));
    auto* encode = dynamic_cast<ICaptureBase*>(plugins.value("KSEncode"));
    auto* mixVideo = dynamic_cast<ICaptureBase*>(plugins.value("KSMixVideo"));
    auto* mixAudio = dynamic_cast<ICaptureBase*>(plugins.value("KSMixAudio"));
    if (!common || !config || !logs || !encode || !mixVideo || !mixAudio) {
        std::fprintf(stderr, "capture_kestrova: a plug-in has not the expected interface\n");
        return 3;
    }
    config->setFilePath((outDir + "/kestrova-bench.ini").toUtf8().constData());
    logs->setLogDir(outDir.toUtf8().constData());
    ILog* log = logs->registerLogModule("Kestrova");
    for (IBase* plugin : std::as_const(plugins)) {
        plugin->m_host = &bus;
        plugin->m_common = common;
        plugin->m_config = config;
        plugin->m_log = log;
    }
    encode->attach_video(mixVideo);
    encode->attach_audio(mixAudio);
    for (IBase* plugin : std::as_const(plugins))
        plugin->init();
    std::printf("loaded_s=%.3f\n", monotonic());

    // What the settings panel, the control bar and the volume control publish on "READY_DATA",
    // plus the area selection's rectangle.
    common->setGlobalVar("SettingWidget/fps", fps);
    common->setGlobalVar("SettingWidget/isMouse", mouse);
    common->setGlobalVar("SettingWidget/isArea", false);
    common->setGlobalVar("SettingWidget/delay", 3);
    common->setGlobalVar("SettingWidget/isTimer", false);
    common->setGlobalVar("SettingWidget/timerCount", 0);
    common->setGlobalVar("SettingWidget/dir", outDir);
    common->setGlobalVar("SettingWidget/fileName", name);
    common->setGlobalVar("SettingWidget/bitrate", 600);
    common->setGlobalVar("SettingWidget/highquality", false);
    common->setGlobalVar("SettingWidget/destlevel", 0);
    common->setGlobalVar("SettingWidget/url", QStringLiteral("rtmp://"));
    common->setGlobalVar("SettingWidget/pwd", QString());
    common->setGlobalVar("SettingWidget/format", format);
    common->setGlobalVar("SettingWidget/audio_delay", QStringLiteral("0.0"));
    common->setGlobalVar("SettingWidget/frame_quality", quality);
    common->setGlobalVar("SettingWidget/encode_level", level);
    common->setGlobalVar("ControlBar/isLive", false);
    common->setGlobalVar("ControlBar/isPre", false);
    common->setGlobalVar("MovieRect", rect);
    common->setGlobalVar("VoiceControl/isMic", false);
    common->setGlobalVar("VoiceControl/isSys", true);
    common->setGlobalVar("VoiceControl/micValue", 100);
    common->setGlobalVar("VoiceControl/sysValue", 100);

    bus.send_msg("KSScreenItem", "START", nullptr);
    if (!bus.send_msg("KSEncode", "INIT", nullptr)) {
        std::fprintf(stderr, "capture_kestrova: \"INIT\" failed (see %s)\n",
                     logs->logFile() ? logs->logFile() : "the log");
        bus.send_msg("KSScreenItem", "STOP", nullptr);
        std::fflush(stdout);
        _exit(4);
    }
    bus.send_msg("KSEncode", "START", nullptr);
    const double started = monotonic();
    std::printf("started_s=%.3f\n", started);
    std::fflush(stdout);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!g_stopRequested.load() && (seconds < 0 || monotonic() - started < seconds))
            return;
        poll.stop();
        const double stopAt = monotonic();
        bus.send_msg("KSEncode", "STOP", nullptr);
        bus.send_msg("KSEncode", "WAIT_FINISHED", nullptr);  // the file is complete from here
        bus.send_msg("KSScreenItem", "STOP", nullptr);
        const double stopped = monotonic();
        std::printf("stop_s=%.3f\nstopped_s=%.3f\nrecorded_wall_s=%.3f\nprogress_texts=%d\n"
                    "failed=%d\n",
                    stopAt, stopped, stopAt - started, bus.progress(), bus.failed() ? 1 : 0);
        app.quit();
    });
    poll.start(20);
    app.exec();
    std::fflush(stdout);
    std::fflush(stderr);
    // Plug-in objects are process-wide and never deleted, their libraries never unloaded: the
    // recording is complete once "STOP" returned, and the process ends without tearing them down.
    _exit(bus.failed() ? 5 : 0);
}
