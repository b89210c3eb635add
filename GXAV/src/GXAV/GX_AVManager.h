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

    // Clears pause and stop, lets both packet pools accept nodes again, starts the encode thread.
    void GX_Start();
    void GX_Pause();
    void GX_Resume();
    // 1 = stopped (thread ended, encoder released); 0 = the encode thread has not ended within
    // kStopBoundMs, call again later.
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
    void signalFull(int a, int b);

    std::unique_ptr<GX_AVEncoder> m_encoder;
    GX_MovieInfo m_movieInfo;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::thread m_thread;
    bool m_gotFirstVideo = false;  // encode thread only
    std::atomic<double> m_audioAhead{0.0};

    std::atomic<bool> m_connecting{false};  // the encode thread is inside the encoder's start()
    bool m_finished = false;                // GX_Stop has released the encoder; control thread only
    std::vector<unsigned char> m_audioBuffer;  // one AAC frame of input; encode thread only

    std::mutex m_stateMutex;  // guards m_threadDone; m_stateCond wakes pause waits and stops
    std::condition_variable m_stateCond;
    bool m_threadDone = true;
};

}  // namespace GX
