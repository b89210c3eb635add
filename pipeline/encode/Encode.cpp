/*
 * Drives one recording through the GXAV library in response to the host's messages. On INIT it
 * reads the settings once into a GX_MovieInfo, opens either a file (numbered beside older takes
 * and checked for disk space) or a stream, and points the audio and video sources' callbacks at
 * H_AudioData and H_VideoData. START, PAUSE, RESUME and STOP are passed on to the library and the
 * sources while the recorded time is tracked. A file recording is detached on stop and finished on
 * MovieFinish's thread. Library events arrive in cbFuncFullSignal on library threads, and anything
 * that touches owner state is posted through the OwnerThreadRelay. An empty m_filePath means a
 * stream-only recording.
 */
#include "Encode.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFileInfo>
#include <QRect>
#include <QStorageInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "GXAV.h"
#include "GX_FileOutput.h"
#include "GX_RecordingJournal.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "MovieFinish.h"
#include "MovieTarget.h"
#include "OwnerThreadRelay.h"
#include "VideoSize.h"

namespace {

// The kind passed to gx_malloc for the nodes that carry audio blocks.
const int kAudioKind = 1;
const int kFileGopSize = 100;
const double kLiveQuality = 3.0;
const int kLiveAudioKb = 48;
const int kFileAudioKb = 192;
// Used as the audio sample rate when m_common->is_xp() is true.
const int kXpAudioRate = 8000;
// The expected video rate when the settings leave it to the encoder's quality target.
const double kUnsetRateBitsPerPixel = 0.05;
// "name (2).mp4" ... "name (9999).mp4": the numbers a new file may take beside older ones.
const int kMaxNameNumber = 9999;

QString numberedPath(const QString& path, int n) {
    const QFileInfo file(path);
    return file.path() + QLatin1Char('/') + file.completeBaseName() +
           QStringLiteral(" (%1).").arg(n) + file.suffix();
}

QString english(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}

}  // namespace

// Cleared by the destructor only when it still points at the instance being destroyed.
Encode* Encode::m_inst = nullptr;

const char* const Encode::kTargetTooLongText =
    QT_TRANSLATE_NOOP("Encode", "保存路径过长, 无法开始录制");
const char* const Encode::kLiveNeverStartedVar = "KSEncode/liveNeverStarted";
const char* const Encode::kLiveFailedVar = "KSEncode/liveFailed";
const char* const Encode::kLiveReconnectsVar = "KSEncode/liveReconnects";
const char* const Encode::kRetrySecondsKey = "Live/retrySeconds";
const char* const Encode::kFramesGrabbedVar = "KSMixVideo/framesGrabbed";
const char* const Encode::kCaptureSkippedBusyVar = "KSMixVideo/framesSkippedBusy";
const char* const Encode::kCaptureSkippedLateVar = "KSMixVideo/framesSkippedLate";

const char* const Encode::kExistingVar = "Encode/existing";
const char* const Encode::kStartProblemVar = "Encode/startProblem";
const char* const Encode::kJournalFolder = "unfinished";

Encode::Encode()
    : isLive(false),
      savesToo(false),
      m_relay(new OwnerThreadRelay()),
      m_finish(new MovieFinish(m_relay)) {}

Encode::~Encode() {
    if (m_inst == this)
        m_inst = nullptr;
    m_finish.reset();  // files are finished before the relay their reports go through
    delete m_relay;
}

bool Encode::finishing() const {
    return m_finish->busy();
}

void Encode::waitFinished() {
    m_finish->wait();
}

void Encode::init() {}

// INIT returns capture_init()'s result and FINISHING returns whether a file is still being
// finished; every other message, known or not, returns true, and a null message returns 0.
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
    } else if (!strcmp(msg, "FINISHING")) {
        return finishing();
    } else if (!strcmp(msg, "WAIT_FINISHED")) {
        waitFinished();
    } else if (!strcmp(msg, "FINISH_AT_EXIT")) {
        finishAtExit();
    } else if (!strcmp(msg, "AUDIO_DELAY")) {
        // The payload points at a double; without one, the message does nothing.
        if (payload)
            GXAV_Audio_Faster_than_Video(this, 0, *static_cast<double*>(payload));
    }
    return true;
}

// The live globals are reset before any check, so values from an earlier recording never outlive a
// new INIT, even a failed one.
bool Encode::capture_init() {
    if (m_common) {
        m_common->setGlobalVar(kLiveNeverStartedVar, false);
        m_common->setGlobalVar(kLiveFailedVar, QString());
        m_common->setGlobalVar(kLiveReconnectsVar, 0);
    }
    // On failure the sources are neither initialised nor given callbacks.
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

bool Encode::storeTarget(GX_MovieInfo& info, const QString& target) {
    const QByteArray utf8 = target.toUtf8();
    // setSavePath refuses a path that does not fit the fixed field, and the start is refused
    // instead of storing a cut name.
    if (!info.setSavePath(utf8.constData())) {
        // A cut name would record somewhere the user never chose (or to another stream).
        logError("initGXAVInfo", __LINE__,
                 QStringLiteral("save_path is too long (%1 bytes, at most %2) ... ")
                     .arg(utf8.size())
                     .arg(GX_MovieInfo::kSavePathSize - 1));
        // kTargetTooLongText is only marked for translation and is translated here, at the time of
        // use.
        QByteArray text = QCoreApplication::translate("Encode", kTargetTooLongText).toUtf8();
        send_msg("KSStateBar", "UPDATE_STATE", text.data());
        return false;
    }
    if (m_log) {
        const std::string shown = GX::maskedTarget(info.save_path);
        m_log->log_l("INFOR", __FILE__, "initGXAVInfo", __LINE__, "output target: %s",
                     shown.c_str());
    }
    return true;
}

bool Encode::fillMovieInfo(GX_MovieInfo& info) {
    // The record is reset first, so nothing from an earlier recording stays in fields set below.
    info = GX_MovieInfo();
    // Read once per recording: what follows (the target, the existing-file policy, the audio
    // delay) uses this copy, never the variables again.
    std::optional<RecordingSettings> read = RecordingSettings::read(
        m_common, [this](const QString& text) { logError("initGXAVInfo", __LINE__, text); });
    // An empty result means the settings could not be used; the reason has already gone to the log
    // through the lambda.
    if (!read)
        return false;
    m_settings = *read;
    const RecordingSettings& settings = m_settings;
    const int frameRate = settings.fps;
    const bool grabCursor = settings.isMouse;
    send_msg("KSScreenItem", "GRAB_MOUSE", nullptr);
    const bool live = settings.live;
    const bool local = settings.local;
    const QRect rect = settings.movieRect;
    // The rectangle is inclusive: left 0 and right 1919 give 1920.
    int w = rect.right() - rect.left() + 1;
    int h = rect.bottom() - rect.top() + 1;
    isLive = live;
    savesToo = live && local;
    QString report;
    QString target;
    QString streamTarget;

    if (live) {
        getMovieScaleSize(settings.destLevel, w, h);
        report = settings.url;
        if (!MovieTarget::isRtmpUrl(settings.url))
            return false;
        target = MovieTarget::liveTarget(settings.url, settings.key);
    }
    if (savesToo) {
        // One capture and one encode feed both: the stream's settings (size, rates, a key
        // frame every second) rule, and the file holds what was broadcast.
        streamTarget = target;
    }
    if (!live || savesToo) {
        target = MovieTarget::fileTarget(settings.dir, settings.fileName, settings.format);
    }
    // A file is written whenever one is chosen (alone, or beside the stream).
    const bool savesFile = !live || savesToo;
    if (!savesFile) {
        // Only a stream-only target must fit save_path, since nothing else carries it to the
        // library.
        if (!storeTarget(info, target))
            return false;
        m_filePath.clear();
    } else {
        // The library takes the file's full path on its own: the record's field (kept for its
        // readers) holds it only when it fits.
        m_filePath = target;
        // Its result is not checked here: a file path too long for the field still records,
        // because the library gets m_filePath.
        info.setSavePath(target.toUtf8().constData());
        if (m_log)
            m_log->log_l("INFOR", __FILE__, "initGXAVInfo", __LINE__, "output file: %s",
                         target.toUtf8().constData());
    }
    // The end report names the file when one is written, otherwise the stream URL; the second
    // argument is true for stream-only recordings.
    m_endReport.prepare(savesFile ? target : report, !savesFile);
    // Kept as a member because info.stream_target points into these bytes.
    m_streamTarget = streamTarget.toUtf8();
    info.stream_target = m_streamTarget.isEmpty() ? nullptr : m_streamTarget.constData();
    info.stream_retry_seconds = retrySeconds();
    if (m_log && !m_streamTarget.isEmpty()) {
        const std::string shown = GX::maskedTarget(m_streamTarget.constData(),
                                                   size_t(m_streamTarget.size()) + 1);
        m_log->log_l("INFOR", __FILE__, "initGXAVInfo", __LINE__, "stream beside the file: %s",
                     shown.c_str());
    }
    QByteArray reportUtf8 = report.toUtf8();
    send_msg("KSNetWork", "REPORT_VERSION", reportUtf8.data());

    const int bitrate = settings.bitrate;
    const bool highQuality = settings.highQuality;
    const int sampleRate = settings.sampleRate;
    const int encodeLevel = settings.encodeLevel;
    // A live high-quality recording sets 0 and leaves the rate to the quality target, other live
    // recordings take the configured bitrate, and a file takes VideoSize's rate for its size and
    // frame quality.
    const int videoBitrate = live ? (highQuality ? 0 : bitrate)
                                  : VideoSize::fileBitrate(w, h, settings.frameQuality);

    info.FrameFormat = GX_FRAME_BGRA;
    info.FrameRotate = 0;
    info.frameRate = frameRate;
    info.video_bitrate = videoBitrate;
    info.pix_x = rect.left();
    info.pix_y = rect.top();
    info.width = rect.right() - rect.left() + 1;
    info.height = rect.bottom() - rect.top() + 1;
    info.scale_width = w;
    info.scale_height = h;
    // A live recording puts a key frame once per second (frameRate frames); a file puts one every
    // 100 frames.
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
    info.full_signal = &Encode::cbFuncFullSignal;
    info.full_param = this;
    // Without a set rate the encoder's quality target decides; a busy screen takes about
    // kUnsetRateBitsPerPixel per pixel and frame.
    const qint64 videoBits = videoBitrate > 0
                                 ? qint64(videoBitrate) * 1000
                                 : qint64(double(w) * h * frameRate * kUnsetRateBitsPerPixel);
    // This rate sizes both the start-up space check and the disk reserve in openFileTarget.
    m_bytesPerSecond = (videoBits + qint64(info.audio_bitrate) * 1000) / 8;
    return true;
}

// The translated text goes to the state bar and TZMain; the English text goes to the log and
// kStartProblemVar.
void Encode::refuseStart(const QString& text, const QString& englishText) {
    logError("initGXAVInfo", __LINE__, englishText);
    if (m_common)
        m_common->setGlobalVar(kStartProblemVar, QVariant(englishText));
    QByteArray utf8 = text.toUtf8();
    send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
    QString error = text;
    send_msg("TZMain", "ENCODE_ERROR", &error);
}

bool Encode::enoughSpaceToStart(qint64 bytesPerSecond) {
    const QStorageInfo disk(QFileInfo(m_filePath).absolutePath());
    const qint64 needed = bytesPerSecond * kStartSpaceSeconds;
    // A folder QStorageInfo cannot read passes this check and is left to GXAV_initFile to report.
    if (!disk.isValid() || disk.bytesAvailable() >= needed)
        return true;
    const QString where = diskOf(m_filePath);
    // Sizes are shown in units of 1048576 bytes.
    const double freeMb = disk.bytesAvailable() / 1048576.0;
    const double neededMb = needed / 1048576.0;
    refuseStart(QCoreApplication::translate("Encode",
                                            "磁盘空间不足，无法开始录制：%1 只剩 %2 MB，"
                                            "录制一分钟需要 %3 MB")
                    .arg(where)
                    .arg(freeMb, 0, 'f', 1)
                    .arg(neededMb, 0, 'f', 1),
                QStringLiteral("not enough disk space on %1: %2 MB free, a minute of recording "
                               "needs %3 MB")
                    .arg(where)
                    .arg(freeMb, 0, 'f', 1)
                    .arg(neededMb, 0, 'f', 1));
    return false;
}

bool Encode::openFileTarget(GX_MovieInfo& info) {
    // Cleared first, so a problem from an earlier attempt does not outlive a start that works.
    if (m_common)
        m_common->setGlobalVar(kStartProblemVar, QVariant(QString()));
    if (!enoughSpaceToStart(m_bytesPerSecond))
        return false;
    const QString& existing = m_settings.existing;
    const bool overwrite = existing == QLatin1String("overwrite");
    // "overwrite" passes the overwrite flag, "refuse" neither numbers nor overwrites, and any
    // other value takes the next free number.
    const bool number = !overwrite && existing != QLatin1String("refuse");
    // The reserve is kReserveSeconds of data at the estimated rate, but never less than
    // kMinReserveBytes.
    const qint64 reserve = std::max<qint64>(kMinReserveBytes, kReserveSeconds * m_bytesPerSecond);
    const QString wanted = m_filePath;
    QString path = wanted;
    // Numbers start at 2: if "a.mp4" and "a (2).mp4" exist, the loop moves to "a (3).mp4" and
    // opens that. Past 9999 it stops numbering and tries the current path.
    for (int n = 2;; ++n) {
        // The user's folder keeps every earlier take: a new one gets the next free number.
        if (number && n <= kMaxNameNumber && QFileInfo::exists(path)) {
            path = numberedPath(wanted, n);
            continue;
        }
        int cause = 0;
        char error[512] = {};
        const QByteArray utf8 = path.toUtf8();
        if (GXAV_initFile(this, 0, info, utf8.constData(), overwrite ? 1 : 0, reserve, &cause,
                          error, int(sizeof error)))
            break;
        // The name was free when checked but taken when opened, so the loop moves on to the next
        // number.
        if (number && cause == EEXIST && n <= kMaxNameNumber) {
            path = numberedPath(wanted, n);  // another recording took the name meanwhile
            continue;
        }
        logError("initGXAVInfo", __LINE__, QStringLiteral("GXAV_init  failed ....... "));
        // A known cause gets the English text of GX::fileErrorText; otherwise the library's own
        // error buffer is used.
        const QString why = cause != 0 ? english(GX::fileErrorText(cause)) : QString::fromUtf8(error);
        refuseStart(QCoreApplication::translate("Encode", "录制未能开始：无法写入 %1：%2")
                        .arg(path, cause != 0 ? causeText(cause) : why),
                    QStringLiteral("cannot write %1: %2").arg(path, why));
        return false;
    }
    // From here on, reports and the finish use the name actually opened, which may be numbered.
    m_filePath = path;
    if (m_common) {
        const QByteArray folder =
            (QString::fromStdString(m_common->getAppDataPath()) + QLatin1Char('/') +
             QLatin1String(kJournalFolder))
                .toUtf8();
        const QByteArray utf8 = path.toUtf8();
        // The journal entry in the app data's "unfinished" folder stays open until finished() is
        // called on one of the stop paths.
        m_journal = GX::GX_JournalEntry::begin(folder.constData(), utf8.constData());
    }
    return true;
}

QString Encode::causeText(int cause) {
    const char* text = QT_TRANSLATE_NOOP("Encode", "无法写入文件");
    switch (cause) {
    case ENOSPC:
    case EDQUOT:
    case GX::kLowSpace:
        text = QT_TRANSLATE_NOOP("Encode", "磁盘空间不足");
        break;
    case EACCES:
    case EPERM:
        text = QT_TRANSLATE_NOOP("Encode", "没有写入权限");
        break;
    case EROFS:
        text = QT_TRANSLATE_NOOP("Encode", "磁盘只读");
        break;
    case EISDIR:
    case GX::kNotRegularFile:
        text = QT_TRANSLATE_NOOP("Encode", "不是普通文件");
        break;
    case ENAMETOOLONG:
        text = QT_TRANSLATE_NOOP("Encode", "路径过长");
        break;
    case EEXIST:
        text = QT_TRANSLATE_NOOP("Encode", "文件已存在");
        break;
    case ENOENT:
    case ENOTDIR:
        text = QT_TRANSLATE_NOOP("Encode", "文件夹不存在");
        break;
    case GX::kTargetLocked:
        text = QT_TRANSLATE_NOOP("Encode", "另一个录制正在写这个文件");
        break;
    case GX::kVirtualFileSystem:
        text = QT_TRANSLATE_NOOP("Encode", "不是磁盘（系统的伪文件系统）");
        break;
    case EIO:
        text = QT_TRANSLATE_NOOP("Encode", "磁盘读写出错");
        break;
    default:
        break;
    }
    QString shown = QCoreApplication::translate("Encode", text);
    // Causes from 1 up to below GX::kNotRegularFile are read as errno values and get the system's
    // text appended; other codes keep only the message.
    if (cause > 0 && cause < GX::kNotRegularFile)  // an errno, not a code of the file target
        shown += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(cause)));
    return shown;
}

QString Encode::diskOf(const QString& path) {
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (!disk.isValid())
        return QFileInfo(path).absolutePath();
    // Gives "mount point (device)"; when the disk cannot be read, it falls back to the folder
    // path.
    return QStringLiteral("%1 (%2)").arg(disk.rootPath(), QString::fromUtf8(disk.device()));
}

double Encode::recordedSeconds() const {
    const Clock::time_point end = m_paused ? m_pausedAt : Clock::now();
    // Holds a steady_clock count, where 0 means no sound has arrived yet in this recording.
    const Clock::rep firstSound = m_firstSound.load();
    // Opening the sound sources may take a moment (forgiven up to kSoundOpenGrace); sound that
    // comes later than that is missing from the file like any other.
    const Clock::time_point latest = m_startedAt + kSoundOpenGrace;
    // Sound starting 0.2 s after start (within the grace) moves the begin to 0.2 s; stopping at
    // 10.2 s after 2 s of pause then gives 8.0 s.
    const Clock::time_point begin =
        firstSound != 0
            ? std::clamp(Clock::time_point(Clock::duration(firstSound)), m_startedAt, latest)
            : m_startedAt;
    return std::chrono::duration<double>(end - begin - m_pausedFor).count();
}

QString Encode::reportFinished(const FinishedMovie& movie, bool failureReported) {
    const QByteArray path = movie.path.toUtf8();
    if (m_log)
        m_log->log_l("INFOR", __FILE__, "reportFinished", __LINE__,
                     "recording finished: %s: recorded %.2f s, the file holds %.2f s%s%s",
                     path.constData(), movie.recordedSeconds, movie.heldSeconds,
                     movie.complete ? "" : "; not complete: ",
                     movie.problem.toUtf8().constData());
    // A failure during the recording was reported then; its file is as whole as it can be.
    if ((movie.complete && !movie.shortfall()) || failureReported)
        return QString();
    QString text;
    if (movie.shortfall()) {
        logError("reportFinished", __LINE__,
                 QStringLiteral("recording failed: %1 holds %2 s of the %3 s recorded")
                     .arg(movie.path)
                     .arg(movie.heldSeconds, 0, 'f', 2)
                     .arg(movie.recordedSeconds, 0, 'f', 2));
        text = QCoreApplication::translate("Encode", "录制失败：%1 只保存了 %2 秒，录制了 %3 秒")
                   .arg(movie.path)
                   .arg(std::max(0.0, movie.heldSeconds), 0, 'f', 1)
                   .arg(movie.recordedSeconds, 0, 'f', 1);
    } else {
        text = QCoreApplication::translate("Encode", "录制失败：%1 没能写完：%2")
                   .arg(movie.path, movie.problem);
    }
    QByteArray utf8 = text.toUtf8();
    send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
    send_msg("TZMain", "ENCODE_ERROR", &text);
    return text;
}

bool Encode::initGXAVInfo() {
    GX_MovieInfo info;
    if (!fillMovieInfo(info))
        return false;
    // A non-empty m_filePath, set by fillMovieInfo, means a file is written; otherwise only the
    // stream is opened.
    if (!m_filePath.isEmpty()) {
        if (!openFileTarget(info))
            return false;
    } else if (!GXAV_init(this, 0, 0, info, nullptr, 0)) {
        logError("initGXAVInfo", __LINE__, QStringLiteral("GXAV_init  failed ....... "));
        return false;
    }
    // Uses the delay from this recording's settings, read once in fillMovieInfo.
    GXAV_Audio_Faster_than_Video(this, 0, m_settings.audioDelay);
    info.debug();
    std::fflush(stdout);
    return true;
}

bool Encode::getMovieScaleSize(std::optional<int> level, int& width, int& height) {
    if (!level) {
        logError("getMovieScaleSize", __LINE__,
                 QStringLiteral("SettingWidget/destlevel is not set ... "));
        return false;
    }
    if (!VideoSize::scaleForLevel(*level, width, height)) {
        logError("getMovieScaleSize", __LINE__, QStringLiteral("缩放等级 is not error ... "));
        return false;
    }
    return true;
}

GXMemNode* Encode::createNode(int len, int kind) {
    return m_common ? m_common->gx_malloc(len, kind) : nullptr;
}

// Per-recording state is reset before the library and the sources start, so the first audio block
// already counts for this recording.
void Encode::start(int*) {
    m_failureReported = false;
    m_startedAt = Clock::now();
    m_pausedFor = Clock::duration::zero();
    m_paused = false;
    m_started = true;
    m_firstSound = 0;
    GXAV_Start(this, 0);
    m_endReport.started();
    if (m_video)
        m_video->start(nullptr);
    if (m_audio)
        m_audio->start(nullptr);
    if (m_log)
        m_log->log("start encode ... ");
}

void Encode::pause() {
    // A second pause does not move m_pausedAt, so the paused time is counted once; the library and
    // the sources are still told.
    if (!m_paused) {
        m_paused = true;
        m_pausedAt = Clock::now();
    }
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
    if (m_paused) {
        m_paused = false;
        // Adds up every pause, and recordedSeconds subtracts the total.
        m_pausedFor += Clock::now() - m_pausedAt;
    }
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
    // The recorded time ends with the request.
    std::optional<RecordingEnd> end = m_endReport.stopped();
    if (!m_filePath.isEmpty()) {
        stopFile(std::move(end));
        return;
    }
    // First the library: it releases a hand-off waiting for room, so the mixers' threads can
    // leave their callbacks and be joined.
    GXAV_Counts counts{};
    // The counts are read first only to learn whether the library keeps any; GXAV_StopCounted then
    // fills in the final ones.
    const bool counted = GXAV_GetCounts(this, 0, &counts) != 0;
    GXAV_StopCounted(this, 0, &counts);  // the final counts, once the encode threads ended
    if (m_audio)
        m_audio->stop();
    if (m_video)
        m_video->stop();
    if (counted)
        logSummary(counts);
    if (m_log)
        m_log->log("end encode ... ");
    // The host tells the user where the file went (or why it failed).
    if (end) {
        RecordingEnd report = *end;
        send_msg("TZMain", "RECORDING_ENDED", &report);
    }
}

void Encode::finishAtExit() {
    // Background finishes end first; the current recording is then finished on this thread and
    // reported only on stderr.
    waitFinished();
    void* recording = GXAV_Detach(this, 0);
    if (!recording)
        return;
    char problem[1024] = {};
    const bool complete = GXAV_Finish(recording, problem, int(sizeof problem)) != 0;
    std::fprintf(stderr, "Kestrova: %s %s%s\n", m_filePath.toUtf8().constData(),
                 complete ? "finished" : "kept as far as it was written: ", problem);
    if (m_journal)
        m_journal->finished();
    m_journal.reset();
    m_started = false;
}

void Encode::stopFile(std::optional<RecordingEnd> end) {
    // The recording takes no more frames at once, which releases a waiting video hand-off; the
    // file is finished on a thread of its own, so a slow disk never holds this thread.
    void* recording = GXAV_Detach(this, 0);
    // Measured before the sources stop, so the time spent stopping them is not counted.
    const double recorded = recordedSeconds();
    if (m_audio)
        m_audio->stop();
    if (m_video)
        m_video->stop();
    // The failure flag is copied now, so the finish's report sees whether a failure had already
    // reached the user when the stop happened.
    if (recording && m_started) {
        const bool failureReported = m_failureReported;
        // The host hears of the end once the file is finished and checked; the summary counts
        // what the encode threads did to the end.
        m_finish->begin(recording, m_filePath, recorded, std::move(m_journal),
                        [this, failureReported, end](const FinishedMovie& movie) {
                            logSummary(movie.counts);
                            const QString failure = reportFinished(movie, failureReported);
                            if (end) {
                                RecordingEnd report = *end;
                                // A failure already in the end report is kept; otherwise the
                                // finish's own failure text fills it.
                                if (report.failure.isEmpty())
                                    report.failure = failure;
                                send_msg("TZMain", "RECORDING_ENDED", &report);
                            }
                        });
    } else if (recording) {
        // A recording that was opened but never started is closed at once, and its journal entry
        // is marked finished.
        GXAV_Finish(recording, nullptr, 0);  // opened, never started: nothing to keep
        if (m_journal)
            m_journal->finished();
    }
    // In the asynchronous case the journal has already been moved into the finish; this reset
    // covers the other paths.
    m_journal.reset();
    m_started = false;
    if (m_log)
        m_log->log("end encode ... ");
}

bool Encode::H_VideoData(void* data, int, void* context) {
    auto* node = static_cast<GXMemNode*>(data);
    // A null node returns false, which ends the capture run.
    if (!node)
        return false;
    // Never waits: a frame the encoder has no room for is skipped (and counted) by the library.
    return GXAV_EncodeVideoFrame(context, 0, node, false) != 0;
}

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
    // The relaxed load is a cheap test once sound has started; compare-exchange makes sure only
    // the first block's time is stored if threads race.
    if (self->m_firstSound.load(std::memory_order_relaxed) == 0) {
        Clock::rep none = 0;
        self->m_firstSound.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    }
    return GXAV_EncodeAudioFrame(context, 0, node, false) != 0;
}

int Encode::retrySeconds() const {
    bool ok = false;
    const int seconds = m_config ? m_config->read(kRetrySecondsKey).toInt(&ok) : 0;
    // An unreadable or negative value falls back to kDefaultStreamRetrySeconds, while 0 is
    // accepted.
    return ok && seconds >= 0 ? seconds : kDefaultStreamRetrySeconds;
}

void Encode::postLiveState(const QString& text, const char* barMessage) {
    if (m_log)
        m_log->log_l("INFOR", __FILE__, "cbFuncFullSignal", __LINE__, "live: %s",
                     text.toUtf8().constData());
    // The log line is written at once on the calling thread; the messages are sent on the owner
    // thread with a copy of the text.
    m_relay->post([this, text, barMessage] {
        QByteArray utf8 = text.toUtf8();
        send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
        send_msg("KSControlBar", barMessage, utf8.data());
    });
}

QString Encode::captureCount(const char* name) const {
    const QVariant value = m_common ? m_common->globalVar(name) : QVariant();
    // An unset global shows as "-" in the summary.
    return value.isNull() ? QStringLiteral("-") : QString::number(value.toLongLong());
}

void Encode::logSummary(const GXAV_Counts& counts) {
    if (!m_log)
        return;
    const QString line =
        QStringLiteral("recording summary: frames captured %1, encoded %2, skipped %3 (encoder "
                       "busy %4, late %5; at the capture: busy %6, late %7), beyond the frame "
                       "rate %8, repeated %9, audio blocks lost %10 of %11")
            .arg(captureCount(kFramesGrabbedVar))
            .arg(counts.framesEncoded)
            .arg(counts.skippedBusy + counts.skippedLate)
            .arg(counts.skippedBusy)
            .arg(counts.skippedLate)
            .arg(captureCount(kCaptureSkippedBusyVar), captureCount(kCaptureSkippedLateVar))
            .arg(counts.beyondRate)
            .arg(counts.repeated)
            .arg(counts.audioLost)
            .arg(counts.audioBlocks);
    m_log->log_l("INFOR", __FILE__, "stop", __LINE__, "%s", line.toUtf8().constData());
}

void Encode::reportOverload(int skipped) {
    // The counts start at zero, and the result of GXAV_GetCounts is not checked.
    GXAV_Counts counts{};
    GXAV_GetCounts(this, 0, &counts);
    if (m_log)
        m_log->log_l("WARN", __FILE__, "cbFuncFullSignal", __LINE__,
                     "encoder overloaded: skipped %d frames lately (in all: encoder busy %lld, "
                     "late %lld, of %lld handed in; %lld encoded)",
                     skipped, counts.skippedBusy, counts.skippedLate, counts.framesHandedIn,
                     counts.framesEncoded);
    const QString text = QCoreApplication::translate(
        "Encode", "编码器负载过高，正在跳过画面：请降低编码等级、帧率或录制尺寸");
    m_relay->post([this, text] {
        QByteArray utf8 = text.toUtf8();
        send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
    });
}

// Returns true when a is a live event it handled, so cbFuncFullSignal stops there.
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
        if (m_common)
            m_common->setGlobalVar(kLiveReconnectsVar,
                                   m_common->globalVar(kLiveReconnectsVar).toInt() + 1);
        postLiveState(QCoreApplication::translate("Encode", "直播已重新连接"), "LIVE_RECONNECTED");
        return true;
    // b chooses the text: 1 means the server refused, 2 means it did not answer, and anything else
    // means no connection.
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
    case GX_LIVE_GAVE_UP: {
        // Without a file, the stream's end is the recording's end; with a file, the recording goes
        // on and only the state is shown.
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

void Encode::cbFuncFullSignal(int a, int b, void* context) {
    auto* self = static_cast<Encode*>(context);
    if (!self)
        return;
    // Events are tried in order: live events, then overload, then a file failure, then an output
    // failure, and otherwise progress.
    if (self->reportLiveEvent(a, b))
        return;
    if (a == GX_ENCODER_OVERLOADED) {
        self->reportOverload(b);
        return;
    }
    // The file's writer gives the cause of its failure (a stream's failures come as live events).
    if (a == -1 && (!self->isLive || self->savesToo) && b > 0) {
        self->reportFileFailure(b);
        return;
    }
    if (a == -1) {
        // The text left by a live event is used once and then cleared, so a later -1 falls back to
        // the generic text.
        if (!self->m_nextFailureText.isEmpty()) {
            self->reportOutputFailure(self->m_nextFailureText);
            self->m_nextFailureText.clear();
            return;
        }
        self->reportOutputFailure(
            self->isLive && !self->savesToo
                ? QCoreApplication::translate("Encode", "串流: '帧率过高' 或 '网络不稳定'")
                : QCoreApplication::translate("Encode", "本地存盘: '帧率过高' 或 '写磁盘不稳定'"));
        return;
    }
    // Progress goes to the state bar only while m_progress.count() is non-zero.
    if (self->m_progress.count()) {
        const QByteArray text = ProgressReport::text(a, b).toUtf8();
        self->send_msg("KSStateBar", "UPDATE_ENCODE", const_cast<char*>(text.constData()));
    }
}

void Encode::reportFileFailure(int cause) {
    // The path and the disk are the owner thread's to read.
    m_relay->post([this, cause] {
        const QString disk = diskOf(m_filePath);
        logError("cbFuncFullSignal", __LINE__,
                 QStringLiteral("the recording to %1 stopped: %2 on %3")
                     .arg(m_filePath, english(GX::fileErrorText(cause)), disk));
        reportOutputFailure(
            QCoreApplication::translate("Encode", "本地存盘失败：%1，磁盘 %2；录制已停止，文件已保存到此刻")
                .arg(causeText(cause), disk));
    });
}

void Encode::reportOutputFailure(const QString& text) {
    // This runs on a library thread; the control bar's stop joins those very threads, so the
    // report (and with it the stop) goes to the owner thread.
    m_relay->post([this, text] {
        // Set before STOP is sent, so the stop that follows passes the failure on as already
        // reported and reportFinished stays quiet.
        m_endReport.failed(text);
        m_failureReported = true;
        send_msg("KSControlBar", "STOP", nullptr);
        QByteArray utf8 = text.toUtf8();
        send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
        QString error = text;
        send_msg("TZMain", "ENCODE_ERROR", &error);
    });
}
