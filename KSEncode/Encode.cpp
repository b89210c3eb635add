/*
 * Bridges the host's messages to the GXAV library for one recording at a time. recv_msg routes
 * INIT to capture_init, which turns the host's settings into a GX_MovieInfo through fillMovieInfo,
 * opens the library and then hooks the audio and video mixers' data callbacks; START, PAUSE,
 * RESUME and STOP reach the library first and the mixers after. Mixer threads hand data in through
 * H_VideoData and H_AudioData, and the library reports back through cbFuncFullSignal on its own
 * threads. Anything that must touch the UI or stop the recording from there is posted through
 * m_relay to the owner thread. m_nextFailureText carries the text of a live event to the (-1, -1)
 * that follows it, and m_endReport follows the recording's start, pauses, failure and stop to
 * build the end report.
 */
#include "Encode.h"

#include <QCoreApplication>
#include <QRect>
#include <cstdio>
#include <cstring>

#include "GXAV.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "MovieTarget.h"
#include "OwnerThreadRelay.h"
#include "VideoSize.h"

namespace {

// Passed as the kind argument of the common pool's gx_malloc for every audio node.
const int kAudioKind = 1;
// A file gets a key frame every 100 frames; a live stream uses its frame rate, e.g. 25 at 25 fps,
// so one each second.
const int kFileGopSize = 100;
// Used as info.quality for live recordings instead of the encode_level setting.
const double kLiveQuality = 3.0;
const int kLiveAudioKb = 48;
const int kFileAudioKb = 192;
// Replaces the SYS_HOOK_FREQ sample rate when m_common reports is_xp().
const int kXpAudioRate = 8000;

}  // namespace

// Cleared by the destructor only while it still points at the instance being destroyed.
Encode* Encode::m_inst = nullptr;

// QT_TRANSLATE_NOOP only marks the text; storeTarget translates it when the path is refused.
const char* const Encode::kTargetTooLongText =
    QT_TRANSLATE_NOOP("Encode", "保存路径过长, 无法开始录制");
const char* const Encode::kLiveNeverStartedVar = "KSEncode/liveNeverStarted";
const char* const Encode::kLiveFailedVar = "KSEncode/liveFailed";
const char* const Encode::kLiveReconnectsVar = "KSEncode/liveReconnects";
const char* const Encode::kRetrySecondsKey = "Live/retrySeconds";

// m_relay is owned by this object and deleted in the destructor.
Encode::Encode() : isLive(false), savesToo(false), m_relay(new OwnerThreadRelay()) {}

Encode::~Encode() {
    if (m_inst == this)
        m_inst = nullptr;
    delete m_relay;
}

void Encode::init() {}

// Returns 0 for a null message, capture_init's result for INIT and true for every other message,
// unknown ones included; AUDIO_DELAY's payload must point to a double.
int Encode::recv_msg(const char* msg, void* payload) {
    if (!msg)
        return 0;
    if (!strcmp(msg, "INIT"))
        return capture_init();
    if (!strcmp(msg, "START")) {
        start(nullptr);
    } else if (!strcmp(msg, "PAUSE")) {
        pause();
    } else if (!strcmp(msg, "RESUME")) {
        resume();
    } else if (!strcmp(msg, "STOP")) {
        stop();
    } else if (!strcmp(msg, "AUDIO_DELAY")) {
        if (payload)
            GXAV_Audio_Faster_than_Video(this, 0, *static_cast<double*>(payload));
    }
    return true;
}

// The three live globals are reset before each recording, so a failure or reconnect count from the
// last one is not shown again.
bool Encode::capture_init() {
    if (m_common) {
        m_common->setGlobalVar(kLiveNeverStartedVar, false);
        m_common->setGlobalVar(kLiveFailedVar, QString());
        m_common->setGlobalVar(kLiveReconnectsVar, 0);
    }
    // When the library cannot be opened the mixers are not initialised and no callbacks are
    // hooked.
    if (!initGXAVInfo()) {
        if (m_log)
            m_log->log("initGXAVInfo failed ....");
        return false;
    }
    if (m_audio) {
        m_audio->capture_init();
        m_audio->m_dataCallback = &Encode::H_AudioData;
        m_audio->m_callbackContext = this;
    }
    if (m_video) {
        m_video->capture_init();
        m_video->m_dataCallback = &Encode::H_VideoData;
        m_video->m_callbackContext = this;
    }
    if (m_log)
        m_log->log("init encode ... ");
    return true;
}

void Encode::logError(const char* function, int line, const QString& text) {
    if (m_log)
        m_log->log_l("ERROR", __FILE__, function, line, "%s", text.toUtf8().constData());
}

// Writes the setting into value and returns true only when m_common exists and the setting is not
// null; otherwise logs missingText.
bool Encode::requireSetting(const char* name, const char* missingText, QVariant& value) {
    value = m_common ? m_common->globalVar(name) : QVariant();
    if (!value.isNull())
        return true;
    logError("initGXAVInfo", __LINE__, QString::fromUtf8(missingText));
    return false;
}

// setSavePath refuses a path that does not fit rather than cut it; the user is told through the
// state bar and no recording starts.
bool Encode::storeTarget(GX_MovieInfo& info, const QString& target) {
    const QByteArray utf8 = target.toUtf8();
    if (!info.setSavePath(utf8.constData())) {
        // A cut name would record somewhere the user never chose (or to another stream).
        logError("initGXAVInfo", __LINE__,
                 QStringLiteral("save_path is too long (%1 bytes, at most %2) ... ")
                     .arg(utf8.size())
                     .arg(GX_MovieInfo::kSavePathSize - 1));
        QByteArray text = QCoreApplication::translate("Encode", kTargetTooLongText).toUtf8();
        send_msg("KSStateBar", "UPDATE_STATE", text.data());
        return false;
    }
    if (m_log) {
        // Only the masked form of the target reaches the log.
        const std::string shown = GX::maskedTarget(info.save_path);
        m_log->log_l("INFOR", __FILE__, "initGXAVInfo", __LINE__, "output target: %s",
                     shown.c_str());
    }
    return true;
}

// Settings are read in order and the first missing required one aborts the whole fill, leaving
// info only partly set.
bool Encode::fillMovieInfo(GX_MovieInfo& info) {
    info = GX_MovieInfo();
    QVariant value;
    if (!requireSetting("SettingWidget/fps", "SettingWidget/fps is not set ... ", value))
        return false;
    const int frameRate = value.toInt();

    if (!requireSetting("SettingWidget/isMouse", "SettingWidget/isMouse is not set ... ", value))
        return false;
    const bool grabCursor = value.toBool();
    send_msg("KSScreenItem", "GRAB_MOUSE", nullptr);

    if (!requireSetting("ControlBar/isLive", "SettingWidget/isLive is not set ... ", value))
        return false;
    const bool live = value.toBool();
    // Settings written before both outputs could be chosen hold no "isLocal": then the file is
    // the other choice.
    const QVariant localValue = m_common->globalVar("ControlBar/isLocal");
    const bool local = localValue.isNull() ? !live : localValue.toBool();

    if (!requireSetting("MovieRect", "SettingWidget/MovieRect is not set ... ", value))
        return false;
    const QRect rect = value.toRect();
    // The rectangle is inclusive: left 0 and right 1919 give a width of 1920.
    int w = rect.right() - rect.left() + 1;
    int h = rect.bottom() - rect.top() + 1;
    isLive = live;
    // savesToo means one encode feeds both a stream and a file.
    savesToo = live && local;
    QString report;
    QString target;
    QString streamTarget;

    // Only live recordings scale: w and h go to getMovieScaleSize, so a file keeps the captured
    // size.
    if (live) {
        getMovieScaleSize(w, h);
        if (!requireSetting("SettingWidget/url", "SettingWidget/url is not set ... ", value))
            return false;
        const QString url = value.toString();
        report = url;
        if (!requireSetting("SettingWidget/pwd", "SettingWidget/pwd is not set ... ", value))
            return false;
        const QString key = value.toString();
        // A URL that MovieTarget does not accept as RTMP stops the fill without a log line.
        if (!MovieTarget::isRtmpUrl(url))
            return false;
        target = MovieTarget::liveTarget(url, key);
    }
    if (savesToo) {
        // One capture and one encode feed both: the stream's settings (size, rates, a key
        // frame every second) rule, and the file holds what was broadcast.
        streamTarget = target;
    }
    // The three cases end as: file only, target is the file and there is no stream; live only,
    // target is the stream; both, target is the file and the stream goes to stream_target.
    if (!live || savesToo) {
        QVariant dir, fileName, format;
        if (!requireSetting("SettingWidget/dir", "SettingWidget/dir is not set ... ", dir) ||
            !requireSetting("SettingWidget/fileName", "SettingWidget/fileName is not set ... ",
                            fileName) ||
            !requireSetting("SettingWidget/format", "SettingWidget/format is not set ... ", format))
            return false;
        target = MovieTarget::fileTarget(dir.toString(), fileName.toString(), format.toString());
    }
    if (!storeTarget(info, target))
        return false;
    // The end report names the URL for any live recording, the file path otherwise.
    m_endReport.prepare(live ? report : target, live);
    // The bytes are kept in a member so info.stream_target still points at valid memory after this
    // function returns.
    m_streamTarget = streamTarget.toUtf8();
    info.stream_target = m_streamTarget.isEmpty() ? nullptr : m_streamTarget.constData();
    info.stream_retry_seconds = retrySeconds();
    if (m_log && !m_streamTarget.isEmpty()) {
        // The length passed includes the terminating NUL.
        const std::string shown = GX::maskedTarget(m_streamTarget.constData(),
                                                   size_t(m_streamTarget.size()) + 1);
        m_log->log_l("INFOR", __FILE__, "initGXAVInfo", __LINE__, "stream beside the file: %s",
                     shown.c_str());
    }
    QByteArray reportUtf8 = report.toUtf8();
    send_msg("KSNetWork", "REPORT_VERSION", reportUtf8.data());

    if (!requireSetting("SettingWidget/bitrate", "SettingWidget/bitrate is not set ... ", value))
        return false;
    const int bitrate = value.toInt();
    if (!requireSetting("SettingWidget/highquality", "SettingWidget/highquality is not set ... ",
                        value))
        return false;
    const bool highQuality = value.toBool();
    if (!requireSetting("SYS_HOOK_FREQ", "SYS_HOOK_FREQ is not set ... ", value))
        return false;
    const int sampleRate = value.toInt();

    // Live: high quality gives a bitrate of 0, otherwise the bitrate setting; file:
    // VideoSize::fileBitrate of the unscaled size and frame_quality, 0 when that is missing.
    int videoBitrate = 0;
    if (live) {
        videoBitrate = highQuality ? 0 : bitrate;
    } else {
        const QVariant quality = m_common->globalVar("SettingWidget/frame_quality");
        videoBitrate = VideoSize::fileBitrate(w, h, quality.isNull() ? 0 : quality.toInt());
    }

    value = m_common->globalVar("SettingWidget/encode_level");
    bool levelOk = false;
    // encode_level is required for every recording, though only files use it; a null value gives
    // -1 and a non-number fails toInt, both rejected.
    const int encodeLevel = value.isNull() ? -1 : value.toInt(&levelOk);
    if (!levelOk || encodeLevel < 0) {
        logError("initGXAVInfo", __LINE__, QStringLiteral("encode_level is not set ... "));
        return false;
    }

    info.FrameFormat = GX_FRAME_BGRA;
    info.FrameRotate = 0;
    info.frameRate = frameRate;
    info.video_bitrate = videoBitrate;
    info.pix_x = rect.left();
    info.pix_y = rect.top();
    // width and height describe the captured area, scale_width and scale_height the encoded size.
    info.width = rect.right() - rect.left() + 1;
    info.height = rect.bottom() - rect.top() + 1;
    info.scale_width = w;
    info.scale_height = h;
    info.gopSize = live ? frameRate : kFileGopSize;
    info.maxBframe = 2;
    info.quality = live ? kLiveQuality : double(encodeLevel);
    info.grabCursor = grabCursor;
    info.autoJumpFrame = true;
    info.videoFrom = 0;
    info.processId = -1;
    info.SampleFormat = SF_S16;
    info.audio_samplerate = m_common->is_xp() ? kXpAudioRate : sampleRate;
    info.channels = 2;
    info.audio_bitrate = live ? kLiveAudioKb : kFileAudioKb;
    info.audioFrom = 0;
    // The library calls cbFuncFullSignal with this object as its context.
    info.full_signal = &Encode::cbFuncFullSignal;
    info.full_param = this;
    return true;
}

// errorText is null, so the library's reason for a failed open is not collected; only a fixed line
// is logged.
bool Encode::initGXAVInfo() {
    GX_MovieInfo info;
    if (!fillMovieInfo(info))
        return false;
    if (!GXAV_init(this, 0, 0, info, nullptr, 0)) {
        logError("initGXAVInfo", __LINE__, QStringLiteral("GXAV_init  failed ....... "));
        return false;
    }
    bool isNumber = false;
    // A missing or non-numeric audio_delay counts as 0 seconds.
    const double delay = m_common->globalVar("SettingWidget/audio_delay").toDouble(&isNumber);
    GXAV_Audio_Faster_than_Video(this, 0, isNumber ? delay : 0.0);
    info.debug();
    std::fflush(stdout);
    return true;
}

// Returns false, after logging, when m_common is missing, destlevel is not set or VideoSize
// rejects the level.
bool Encode::getMovieScaleSize(int& width, int& height) {
    const QVariant level = m_common ? m_common->globalVar("SettingWidget/destlevel") : QVariant();
    if (level.isNull()) {
        logError("getMovieScaleSize", __LINE__,
                 QStringLiteral("SettingWidget/destlevel is not set ... "));
        return false;
    }
    if (!VideoSize::scaleForLevel(level.toInt(), width, height)) {
        logError("getMovieScaleSize", __LINE__, QStringLiteral("缩放等级 is not error ... "));
        return false;
    }
    return true;
}

// Nodes come from the common pool; there are none without m_common.
GXMemNode* Encode::createNode(int len, int kind) {
    return m_common ? m_common->gx_malloc(len, kind) : nullptr;
}

// The library's encode thread starts before the mixers, so their first frames already have a
// running recording to go to.
void Encode::start(int*) {
    GXAV_Start(this, 0);
    m_endReport.started();
    if (m_video)
        m_video->start(nullptr);
    if (m_audio)
        m_audio->start(nullptr);
    if (m_log)
        m_log->log("start encode ... ");
}

// The library pauses first, so frames still in flight from the mixers are dropped rather than
// encoded.
void Encode::pause() {
    GXAV_Pause(this, 0);
    m_endReport.paused();
    if (m_audio)
        m_audio->pause();
    if (m_video)
        m_video->pause();
    if (m_log)
        m_log->log("pause encode ... ");
}

void Encode::resume() {
    GXAV_Resume(this, 0);
    m_endReport.resumed();
    if (m_audio)
        m_audio->resume();
    if (m_video)
        m_video->resume();
    if (m_log)
        m_log->log("resume encode ... ");
}

void Encode::stop() {
    // The recorded time ends with the request; what the file holds is complete once this returns.
    const std::optional<RecordingEnd> end = m_endReport.stopped();
    // First the library: it releases a video hand-off waiting for room, so the mixers' threads
    // can leave their callbacks and be joined.
    GXAV_Stop(this, 0);
    if (m_audio)
        m_audio->stop();
    if (m_video)
        m_video->stop();
    if (m_log)
        m_log->log("end encode ... ");
    // The host tells the user where the file went (or why it failed).
    if (end) {
        RecordingEnd report = *end;
        send_msg("TZMain", "RECORDING_ENDED", &report);
    }
}

// The mixer's node goes straight to the library; block is true, so the mixer thread waits while
// the video queue is full, and a null node returns false with nothing handed over.
bool Encode::H_VideoData(void* data, int, void* context) {
    auto* node = static_cast<GXMemNode*>(data);
    if (!node)
        return false;
    return GXAV_EncodeVideoFrame(context, 0, node, true) != 0;
}

// Audio does not block: a full queue drops the block, returning false.
bool Encode::H_AudioData(void* data, int len, void* context) {
    auto* self = static_cast<Encode*>(context);
    if (!self || !data || len <= 0)
        return false;
    // The mixer keeps its buffer; the library gets a pool node of its own.
    GXMemNode* node = self->createNode(len, kAudioKind);
    if (!node)
        return false;  // no memory: this block is lost, the next one may fit
    std::memcpy(node->data, data, size_t(len));
    node->used = len;
    // The library lines the pictures up with the sound by the time its first sample was taken.
    node->captureNs = dataTime();
    return GXAV_EncodeAudioFrame(context, 0, node, false) != 0;
}

// A missing config, a non-numeric value or a negative one all fall back to
// kDefaultStreamRetrySeconds.
int Encode::retrySeconds() const {
    bool ok = false;
    const int seconds = m_config ? m_config->read(kRetrySecondsKey).toInt(&ok) : 0;
    return ok && seconds >= 0 ? seconds : kDefaultStreamRetrySeconds;
}

// Logging happens on the calling thread; the UI messages run later on the owner thread with their
// own copy of the text.
void Encode::postLiveState(const QString& text, const char* barMessage) {
    if (m_log)
        m_log->log_l("INFOR", __FILE__, "cbFuncFullSignal", __LINE__, "live: %s",
                     text.toUtf8().constData());
    m_relay->post([this, text, barMessage] {
        QByteArray utf8 = text.toUtf8();
        send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
        send_msg("KSControlBar", barMessage, utf8.data());
    });
}

// Returns true when a is one of the live events and has been handled here; b fills the %1 of the
// lost and stalled texts.
bool Encode::reportLiveEvent(int a, int b) {
    switch (a) {
    case GX_LIVE_LOST:
        postLiveState(QCoreApplication::translate("Encode", "直播连接中断，%1 秒后重新连接...").arg(b));
        return true;
    case GX_LIVE_STALLED:
        postLiveState(
            QCoreApplication::translate("Encode", "直播服务器没有响应，%1 秒后重新连接...").arg(b));
        return true;
    case GX_LIVE_RECONNECTED:
        // The reconnect count kept in the host's globals rises by one per reconnect.
        if (m_common)
            m_common->setGlobalVar(kLiveReconnectsVar,
                                   m_common->globalVar(kLiveReconnectsVar).toInt() + 1);
        postLiveState(QCoreApplication::translate("Encode", "直播已重新连接"), "LIVE_RECONNECTED");
        return true;
    case GX_LIVE_NEVER_STARTED:
        // The (-1, -1) that follows on this thread ends the recording with this text.
        m_nextFailureText =
            b == 1   ? QCoreApplication::translate("Encode", "直播未能开始：服务器拒绝了推流")
            : b == 2 ? QCoreApplication::translate("Encode", "直播未能开始：服务器没有应答")
                     : QCoreApplication::translate("Encode", "直播未能开始：无法连接到服务器");
        if (m_common)
            m_common->setGlobalVar(kLiveNeverStartedVar, true);
        if (m_log)
            m_log->log_l("ERROR", __FILE__, "cbFuncFullSignal", __LINE__, "live: %s",
                         m_nextFailureText.toUtf8().constData());
        return true;
    // Stream only: the recording ends through the following (-1, -1); stream and file: the file
    // goes on, and the text is stored in kLiveFailedVar and shown.
    case GX_LIVE_GAVE_UP: {
        if (!savesToo) {
            // The (-1, -1) that follows ends the recording with this text.
            m_nextFailureText = QCoreApplication::translate("Encode", "直播中断：未能重新连接");
            return true;
        }
        const QString text =
            QCoreApplication::translate("Encode", "直播中断：未能重新连接，录制继续存盘");
        if (m_common)
            m_common->setGlobalVar(kLiveFailedVar, text);
        postLiveState(text);
        return true;
    }
    default:
        return false;
    }
}

// Runs on library threads. Live events come first, then a == -1 as an output failure, and any
// other pair as encode progress.
void Encode::cbFuncFullSignal(int a, int b, void* context) {
    auto* self = static_cast<Encode*>(context);
    if (!self)
        return;
    if (self->reportLiveEvent(a, b))
        return;
    if (a == -1) {
        // Text left by an earlier live event wins over the generic failure text and is used only
        // once.
        if (!self->m_nextFailureText.isEmpty()) {
            self->reportOutputFailure(self->m_nextFailureText);
            self->m_nextFailureText.clear();
            return;
        }
        // The generic text names the stream only when nothing is being saved to a file.
        self->reportOutputFailure(
            self->isLive && !self->savesToo
                ? QCoreApplication::translate("Encode", "串流: '帧率过高' 或 '网络不稳定'")
                : QCoreApplication::translate("Encode", "本地存盘: '帧率过高' 或 '写磁盘不稳定'"));
        return;
    }
    // Progress text is sent only while m_progress reports a nonzero count.
    if (self->m_progress.count()) {
        const QByteArray text = ProgressReport::text(a, b).toUtf8();
        self->send_msg("KSStateBar", "UPDATE_ENCODE", const_cast<char*>(text.constData()));
    }
}

void Encode::reportOutputFailure(const QString& text) {
    // This runs on a library thread; the control bar's stop joins those very threads, so the
    // report (and with it the stop) goes to the owner thread.
    m_relay->post([this, text] {
        // The failure goes into m_endReport before STOP is sent, so any stop that STOP leads to
        // already finds it.
        m_endReport.failed(text);
        send_msg("KSControlBar", "STOP", nullptr);
        QByteArray utf8 = text.toUtf8();
        send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
        QString error = text;
        send_msg("TZMain", "ENCODE_ERROR", &error);
    });
}
