#pragma once

// One recording inside the library: the movie description, the encoder, the hand-off of raw
// nodes into the two packet pools and the encode thread that feeds the encoder from them.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GX_MovieInfo.h"
#include "MemBlock/GXMemPool.h"

namespace GX {

class GX_AVEncoder;

// What one pass of the audio/video loop does: encode videoFrames video frames, or (audioFrame)
// one audio frame instead.
struct GX_PacingStep {
    int videoFrames = 0;
    bool audioFrame = false;
};

// What the encode thread does for the next picture when the frames carry grab times.
enum class GX_FrameChoice {
    Take,    // encode the oldest waiting frame
    Skip,    // give the oldest back: the one after it is at least as near the picture's time
    Repeat,  // show the previous picture again: the oldest waiting frame belongs to a later one
    Wait,    // wait for a frame: the picture's time is recent and nothing fitting is here yet
};

// The two oldest frames waiting for the encoder and their grab times (0 = not stamped).
struct GX_FrameWindow {
    bool hasHead = false;
    int64_t headNs = 0;
    bool hasNext = false;
    int64_t nextNs = 0;
};

// Control calls (open, GX_Start, GX_Pause, GX_Resume, GX_Stop, setAudioAhead) come from one
// control thread; GX_writeVideo from the video producer thread and GX_writeAudio from the audio
// producer thread; encVideoFrame, encAudioFrame and the run_* loops run on the encode thread
// only. is_Working is safe from any thread.
class GX_AVManager {
public:
    // How long a stop waits for the encode thread before it interrupts the output's I/O, and
    // in total before it gives up for now (GX_Stop returns 0 and a later call finishes).
    static constexpr int kStopGraceMs = 500;
    static constexpr int kStopBoundMs = 1500;
    // Pause polling interval of the loops; a resume or a stop cuts it short.
    static constexpr int kPauseWaitMs = 100;
    // How far behind a picture's time the encode thread may wait for its frame. Frames reach
    // the encoder later than sound (the mixer holds a few), so the encode thread runs up to this
    // much behind; the 12-block audio queue holds the sound meanwhile ...
    static constexpr int kMaxVideoLagMs = 160;
    // ... and only while the audio queue keeps this many free blocks, so waiting never makes
    // it drop sound, whatever the block size.
    static constexpr int kAudioSlotsKeptFree = 4;
    // A wait for a frame looks at the clocks again after this long.
    static constexpr int kVideoWaitStepMs = 20;
    // Idle waits of the conversion loop when no node is queued.
    static constexpr int kConvertIdleAudioMs = 20;
    static constexpr int kConvertIdleVideoMs = 30;

    // True while an encode thread of an "rtmp://" recording is connecting to its server.
    static std::atomic<bool> s_is_network_blocked;

    GX_AVManager();
    // Stops the recording if GX_Stop has not; never frees the encoder under a running thread.
    virtual ~GX_AVManager();

    GX_AVManager(const GX_AVManager&) = delete;
    GX_AVManager& operator=(const GX_AVManager&) = delete;

    // Builds the encoder for *info. On failure the reason goes into errorText (strncpy
    // semantics, always NUL-terminated) when errorText is not null.
    bool open(GX_MovieInfo* info, char* errorText, int errorTextSize);

    // A file target by its full path (any length), replacing the record's save_path; before
    // open(). See GX_AVEncoder::setFileTarget.
    void setFileTarget(const std::string& path, bool overwrite, int64_t reserveBytes);
    // Why open() failed on the file target (errno or a GX_FileOutput code), else 0.
    int openCause() const;
    // After a GX_Stop that returned 1: the file target is complete (see GX_AVEncoder).
    bool fileComplete() const;
    std::string fileProblem() const;
    // Stops taking frames and asks the encode thread to end, without waiting (any thread).
    void GX_RequestStop() { requestStop(); }
    // True once the encode thread has ended (or never ran), waiting up to ms.
    bool encodeThreadEnded(int ms) { return waitThreadDone(ms); }

    // Clears pause and stop, lets both packet pools accept nodes again, starts the encode thread.
    void GX_Start();
    void GX_Pause();
    void GX_Resume();
    // 1 = stopped (thread ended, encoder released); 0 = the encode thread has not ended within
    // kStopBoundMs, call again later. A file target is never abandoned: its stop waits until
    // the writer has written every packet and the trailer.
    int GX_Stop();
    // Neither paused nor stopped.
    bool is_Working() const;

    // Seconds added to the audio clock when pacing.
    void setAudioAhead(double seconds);
    double audioAhead() const { return m_audioAhead.load(); }

    // Queue a node (true) or give it back to its pool (false). The node is the manager's from
    // the call on.
    bool GX_writeVideo(GXMemNode* node, bool block);
    bool GX_writeAudio(GXMemNode* node, bool block);

    // One step of the encode thread; false when the queues are exiting.
    bool encVideoFrame();
    bool encAudioFrame();

    void run_only_video();
    void run_only_audio();
    void run_audio_video();
    void run_av_convert_format();

    // The encode thread's entry.
    static void* static_RUN(void* manager);
    // A full_signal-shaped callback: a <= 0 asks the manager to stop. It only requests the
    // stop (flags, queue exits, I/O interrupt): it may run on the encode or writer thread, which
    // cannot join themselves; the control thread's GX_Stop finishes the job.
    static void cbFuncFullSignal(int a, int b, void* manager);

    // The audio-master pacing decision: audio time = audioTakenBytes / (channels * sampleRate
    // * 2) s, video time = videoPts / frameRate s, diff = audio - video + audioAhead. Video
    // behind by more than one frame interval: as many frames as needed to catch up (diff /
    // interval rounded up); ahead by more than one interval: one audio frame; else one frame.
    static GX_PacingStep pacingStep(uint64_t audioTakenBytes, int channels, int sampleRate,
                                    int64_t videoPts, int frameRate, double audioAhead);

    // The picture's time on the capture clock for video frame videoPts: the capture time of
    // the audio position that frame stands beside (videoPts / frameRate - audioAhead seconds
    // into the audio), from the latest audio anchor (anchorNs = capture time of byte
    // anchorBytes of the audio). 0 when there is no anchor.
    static int64_t pictureTimeNs(int64_t anchorNs, int64_t anchorBytes, int channels,
                                 int sampleRate, int64_t videoPts, int frameRate,
                                 double audioAhead);
    // The grab-time rule for the next picture (targetNs its time, intervalNs one frame):
    // the waiting frame grabbed nearest to targetNs is encoded, older ones are skipped for it.
    // Frames grabbed more than half an interval after targetNs belong to a later picture: when
    // the oldest waiting frame is one of those the previous picture is repeated, unless it lies
    // within one interval and the frame after it fits the next picture (then it is shown now, so
    // no frame is lost to a gap in the grabs). While the frame after the oldest is needed to
    // decide, or nothing fitting is here yet, and mayWait, wait for the next frame. targetNs 0
    // (no audio time, or frames without grab times): the counting rule, take the oldest frame
    // or repeat when none waits.
    static GX_FrameChoice chooseFrame(const GX_FrameWindow& frames, int64_t targetNs,
                                      int64_t intervalNs, bool mayWait);

    bool isRtmp() const;

private:
    // Steps of a stop that any thread may take: refuse work, wake the queues' waiters and, while
    // the thread connects, cut the connect short.
    void requestStop();
    void threadMain();
    void markThreadDone();
    bool waitThreadDone(int ms);
    // Waits while paused, at most kPauseWaitMs; true when the loop should go on.
    bool waitWhilePaused();
    GX_PacingStep nextPacingStep() const;
    // One picture by the grab-time rule (run_audio_video with autoJumpFrame); false when the
    // queues are exiting.
    bool encVideoFrameTimed();
    // Waits for the first frame and holds it, passing over frames grabbed before the start for
    // a later one queued or arriving within kMaxVideoLagMs; false when exiting.
    bool holdFirstVideo();
    // Moves queued frames into the two held places without waiting; false when exiting.
    bool topUpHeldVideo();
    // Waits up to ms for one more frame into a held place; false when exiting.
    bool waitForVideo(int64_t ms);
    // Puts a frame taken from the queue into the free held place (the next one is free).
    void holdVideo(GXMemNode* node);
    void encodeHeadFrame();
    void dropHeadFrame();
    void releaseHeldVideo();
    void signalFull(int a, int b);

    std::unique_ptr<GX_AVEncoder> m_encoder;
    std::string m_fileTarget;
    bool m_overwrite = false;
    int64_t m_reserveBytes = 0;
    GX_MovieInfo m_movieInfo;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::thread m_thread;
    bool m_gotFirstVideo = false;  // encode thread only
    int64_t m_startNs = 0;         // when GX_Start ran; set before the encode thread starts
    std::atomic<double> m_audioAhead{0.0};

    std::atomic<bool> m_connecting{false};  // the encode thread is inside the encoder's start()
    bool m_finished = false;                // GX_Stop has released the encoder; control thread only
    std::vector<unsigned char> m_audioBuffer;  // one AAC frame of input; encode thread only

    // Encode thread only: the latest audio anchor (capture time of audio byte m_anchorBytes),
    // the frames taken from the queue but not yet used (head is the older), and whether the
    // last frame seen carried a grab time.
    int64_t m_anchorNs = 0;
    int64_t m_anchorBytes = 0;
    GXMemNode* m_videoHead = nullptr;
    GXMemNode* m_videoNext = nullptr;
    bool m_framesStamped = true;

    std::mutex m_stateMutex;  // guards m_threadDone; m_stateCond wakes pause waits and stops
    std::condition_variable m_stateCond;
    bool m_threadDone = true;
};

}  // namespace GX
