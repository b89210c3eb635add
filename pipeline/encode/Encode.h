#pragma once

#include <QString>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <memory>

#include "GX_MovieInfo.h"
#include "ICaptureBase.h"
#include "ProgressReport.h"
#include "RecordingEndReport.h"

class OwnerThreadRelay;
class MovieFinish;
struct FinishedMovie;
struct GXMemNode;
namespace GX {
class GX_JournalEntry;
}

// The encode plug-in object: reads the recording's settings from the global variables, opens
// the GXAV library with them, installs its data callbacks on the attached audio and video
// mixers and passes start, pause, resume and stop on to the library and the mixers.
// Thread contract: messages, capture_init and start/stop/pause/resume on the thread that
// delivers messages; H_VideoData on the video mixer's thread, H_AudioData on the audio mixer's,
// cbFuncFullSignal on the library's threads. Shared between them: isLive (atomic), the progress
// counter (atomic) and the relay, which runs failure reports on the owner thread. Audio nodes
// carry the capture time the audio mixer gave its block (ICaptureBase::dataTime()); video
// nodes arrive stamped by the grabber.
class Encode : public ICaptureBase {
public:
    static Encode* m_inst;

    // Status text when the output target does not fit the movie record.
    static const char* const kTargetTooLongText;
    // Global variables of a file recording: "Encode/existing" says what happens to an existing
    // file ("refuse", "overwrite", else a counter is added to the name); "Encode/startProblem" is
    // set to the reason (English, for a script's message) when a start is refused.
    static const char* const kExistingVar;
    static const char* const kStartProblemVar;
    // Folder of the data folder holding the journal of running recordings.
    static const char* const kJournalFolder;
    // The disk must hold at least this many seconds at the expected rate to start ...
    static constexpr int kStartSpaceSeconds = 60;
    // ... and a recording stops, its file finished, once less than this is left.
    static constexpr int kReserveSeconds = 5;
    static constexpr qint64 kMinReserveBytes = 4 << 20;
    // How long the sound sources may take to deliver before the missing start counts against
    // the file.
    static constexpr std::chrono::milliseconds kSoundOpenGrace{1000};

    Encode();
    ~Encode() override;

    void init() override;
    int recv_msg(const char* msg, void* payload) override;
    bool capture_init() override;
    void start(int* error) override;
    void stop() override;
    void pause() override;
    void resume() override;

    // Reads the settings, opens the library and applies the audio delay.
    bool initGXAVInfo();
    // The live output size for "SettingWidget/destlevel"; width and height stay as they are
    // when it fails.
    bool getMovieScaleSize(int& width, int& height);
    // The settings as a movie record, without opening the library: false (after its ERROR
    // entry) when a required setting is missing or the target is unusable.
    bool fillMovieInfo(GX_MovieInfo& info);
    GXMemNode* createNode(int len, int kind);

    static bool H_VideoData(void* data, int len, void* context);
    static bool H_AudioData(void* data, int len, void* context);
    static void cbFuncFullSignal(int a, int b, void* context);

    std::atomic<bool> isLive;
    // A file is written beside the stream ("存盘" and "直播" both chosen).
    std::atomic<bool> savesToo;

    // Global variables that tell a scripted run how the stream ended (reset at every "INIT"):
    // true when nothing was ever streamed, and the text of a stream beside a file that was
    // given up (empty while it was not).
    static const char* const kLiveNeverStartedVar;
    static const char* const kLiveFailedVar;
    // Times the stream came back after a loss in this recording.
    static const char* const kLiveReconnectsVar;
    // Setting (seconds) of how long a dropped or stalled stream is tried again.
    static const char* const kRetrySecondsKey;

    // The path the current (or last) file recording writes.
    QString filePath() const { return m_filePath; }
    // A file recording is still being finished, or its result has not been reported yet.
    bool finishing() const;
    // Waits until every file recording is finished (the exit sequence, a lost display).
    void waitFinished();
    // The process is ending without its exit sequence: finishes the running file recording on
    // this thread through the library alone (no mixer, no widget, no event loop is touched).
    void finishAtExit();

    // The cause of a failed file write (errno or a file-target code) as the user reads it.
    static QString causeText(int cause);
    // "<mount point> (<device>)" of the file system holding path.
    static QString diskOf(const QString& path);

private:
    // The file target: reserve and start space from the expected rate, existing-file policy,
    // journal entry. False (state text, log, start problem set) when it cannot be written.
    bool openFileTarget(GX_MovieInfo& info);
    bool enoughSpaceToStart(qint64 bytesPerSecond);
    void refuseStart(const QString& text, const QString& english);
    // Logs the finished file; the failure text it reported to the user, empty when none.
    QString reportFinished(const FinishedMovie& movie, bool failureReported);
    void stopFile(std::optional<RecordingEnd> end);
    // A file write failed (cause: errno or a file-target code); reported on the owner thread.
    void reportFileFailure(int cause);
    double recordedSeconds() const;

    // The global variable name; a null value logs missingText as an ERROR entry of
    // initGXAVInfo and gives false.
    bool requireSetting(const char* name, const char* missingText, QVariant& value);
    void logError(const char* function, int line, const QString& text);
    bool storeTarget(GX_MovieInfo& info, const QString& target);
    // The three messages of an output failure, sent on the owner thread.
    void reportOutputFailure(const QString& text);
    // The stream's events (GX_LiveSignal codes): state text and log line; true when a was one.
    bool reportLiveEvent(int a, int b);
    // A state text and log line for the stream, posted to the owner thread; the control bar is
    // told too and keeps it beside its own texts: barMessage is "LIVE_WARNING" (lasts until the stream is back) or "LIVE_RECONNECTED".
    void postLiveState(const QString& text, const char* barMessage = "LIVE_WARNING");
    int retrySeconds() const;

    OwnerThreadRelay* m_relay;  // never deleted while a recording may call back
    ProgressReport m_progress;
    RecordingEndReport m_endReport;  // owner thread
    QByteArray m_streamTarget;  // the stream beside the file; read by the library while it opens
    QString m_nextFailureText;  // set on a library thread just before its (-1, -1) there

    // File recordings (owner thread only).
    QString m_filePath;        // empty for a stream
    qint64 m_bytesPerSecond = 0;
    std::unique_ptr<GX::GX_JournalEntry> m_journal;
    std::unique_ptr<MovieFinish> m_finish;
    bool m_failureReported = false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_startedAt{};
    Clock::time_point m_pausedAt{};
    Clock::duration m_pausedFor{};
    bool m_paused = false;
    bool m_started = false;
    // When the first sound reached the library (Clock ticks; 0: not yet), set on the audio
    // mixer's thread. The movie's timeline runs on its sound, so the recorded time is counted
    // from there (at most kSoundOpenGrace after the start): a sound source that takes a moment
    // to open delays the file's start, and only what goes missing after it is a shortfall.
    std::atomic<Clock::rep> m_firstSound{0};
};
