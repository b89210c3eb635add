#pragma once

// One recording inside the library: the movie description, the encoder, its two queues (sound
// blocks, video frames) and the two encode threads that feed the encoder from them. Sound and
// pictures are encoded apart, so a slow picture never holds up the sound; both take their time
// stamps from the capture clock (CLOCK_MONOTONIC) relative to the start of the recording.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GX_MovieInfo.h"
#include "GXPacketPool.h"
#include "GX_EncodeCounters.h"
#include "GX_VideoConvert.h"
#include "MemBlock/GXMemPool.h"

namespace GX {

class GX_AVEncoder;

// Control calls (open, GX_Start, GX_Pause, GX_Resume, GX_Stop, setAudioAhead) come from one
// control thread; GX_writeVideo and videoQueueHasRoom from the video producer thread,
// GX_writeAudio from the audio producer thread; the encoder is fed by the video encode thread
// (which also starts the output) and the audio encode thread only. is_Working and counters() are
// safe from any thread.
class GX_AVManager {
public:
    // How long a stop waits for the encode threads before it interrupts the output's I/O, and
    // in total before it gives up for now (GX_Stop returns 0 and a later call finishes).
    static constexpr int kStopGraceMs = 500;
    static constexpr int kStopBoundMs = 1500;
    // Pause polling interval of the loops; a resume or a stop cuts it short.
    static constexpr int kPauseWaitMs = 100;
    // Video frames waiting for the encoder: one being encoded beside one waiting is all a
    // steady encoder needs; more only adds delay and memory (3 MB a converted 1080p picture).
    // When the queue is full a new frame is refused (counted as busy), so under overload every
    // other or every third frame goes, evenly, never a burst, and the capture is never blocked.
    static constexpr int kVideoQueueFrames = 2;
    // Sound blocks waiting for the encoder (a block is 10-100 ms): the sound encoder is cheap
    // and has its own thread; the depth only rides out a thread starved of CPU for a while.
    static constexpr int kAudioQueueBlocks = 64;

    // Environment variable (milliseconds) that makes every video frame's encode take that much
    // longer: end-to-end tests use it to overload the encoder on any machine.
    static constexpr const char* kSlowVideoEnv = "GXAV_TEST_SLOW_VIDEO_MS";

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
    // Stops taking frames and asks the encode threads to end, without waiting (any thread).
    void GX_RequestStop() { requestStop(); }
    // True once the encode threads have ended (or never ran), waiting up to ms.
    bool encodeThreadEnded(int ms) { return waitThreadDone(ms); }

    // Clears pause and stop, notes the start on the capture clock, starts the encode threads.
    void GX_Start();
    void GX_Pause();
    void GX_Resume();
    // 1 = stopped (threads ended, encoder released); 0 = the encode threads have not ended
    // within kStopBoundMs, call again later. A file target is never abandoned: its stop waits
    // until the writer has written every packet and the trailer.
    int GX_Stop();
    // Neither paused nor stopped.
    bool is_Working() const;

    // Seconds the sound is moved earlier against the pictures (the user's audio delay).
    void setAudioAhead(double seconds);
    double audioAhead() const { return m_audioAhead.load(); }

    // Queue a node (true) or give it back to its pool (false). The node is the manager's from
    // the call on. Video never waits: a full queue refuses the frame (counted as busy).
    bool GX_writeVideo(GXMemNode* node);
    bool GX_writeAudio(GXMemNode* node, bool block);
    // Whether a frame grabbed now would be taken; a no is counted as a frame not grabbed for it.
    bool videoQueueHasRoom();

    const GX_EncodeCounters& counters() const { return m_counters; }

    // The video frame slot (frames of 1 / frameRate s since the start) of a frame captured at
    // captureNs, with pausedNs of pauses before it; -1 for a frame from before the start.
    static int64_t videoSlot(int64_t captureNs, int64_t startNs, int64_t pausedNs, int frameRate);
    // The first sound sample's position (samples since the start) for a block captured at
    // captureNs, moved earlier by audioAhead seconds; never below 0.
    static int64_t audioStartSample(int64_t captureNs, int64_t startNs, int sampleRate,
                                    double audioAhead);

    // A full_signal-shaped callback: a <= 0 asks the manager to stop. It only requests the
    // stop (flags, queue exits, I/O interrupt): it may run on an encode or the writer thread,
    // which cannot join themselves; the control thread's GX_Stop finishes the job.
    static void cbFuncFullSignal(int a, int b, void* manager);

    bool isRtmp() const;

private:
    // Steps of a stop that any thread may take: refuse work, wake the queues' waiters and, while
    // the output connects, cut the connect short.
    void requestStop();
    // The video encode thread: starts the output, runs the sound thread beside it, ends both.
    void threadMain();
    void runVideo();
    void runAudio();
    // A screen frame converted into a picture of m_pictures (its own node given back), or the
    // node itself when it is not a screen frame of the input size or nothing is free.
    GXMemNode* toPicture(GXMemNode* node);
    // Encodes one frame at the slot of its capture time; false when it is too late for one.
    // Takes the node: it goes back to its pool when done with (a picture, once the encoder
    // lets it go).
    bool encodeVideoNode(GXMemNode* node);
    // The slot of a frame grabbed at captureNs, with the user's audio delay applied.
    int64_t slotOf(int64_t captureNs) const;
    void reportOverload();
    // After the last frame: the last picture lasts until the stop (a slow encoder may have
    // skipped the frames of the last interval), so the movie is as long as the recording.
    void holdLastPictureToStop();
    void markThreadDone();
    bool waitThreadDone(int ms);
    // Waits while paused, at most kPauseWaitMs; true when the loop should go on.
    bool waitWhilePaused();
    void signalFull(int a, int b);

    std::unique_ptr<GX_AVEncoder> m_encoder;
    std::string m_fileTarget;
    bool m_overwrite = false;
    int64_t m_reserveBytes = 0;
    GX_MovieInfo m_movieInfo;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_audioRunning{false};  // the sound encode thread reads its queue
    std::atomic<bool> m_pause{false};
    std::thread m_thread;       // the video encode thread (threadMain)
    std::thread m_audioThread;  // started and joined by the video encode thread
    std::atomic<int64_t> m_startNs{0};  // when GX_Start ran (the producers read it too)
    std::atomic<int64_t> m_lastOfferedSlot{-1};  // the newest slot handed in (video producer)
    std::atomic<double> m_audioAhead{0.0};
    // The sum of the ended pauses on the capture clock and the start of the running one
    // (0 = none); written by the control thread, read by the video encode thread.
    std::atomic<int64_t> m_pausedNs{0};
    std::atomic<int64_t> m_pauseBeganNs{0};
    std::atomic<int64_t> m_stopNs{0};  // when the first stop request came (0 = none yet)

    std::atomic<bool> m_connecting{false};  // the output is being started (connects a stream)
    bool m_finished = false;                // GX_Stop has released the encoder; control thread only
    std::vector<unsigned char> m_audioBuffer;  // one AAC frame of input; audio encode thread only
    int m_slowVideoMs = 0;                     // kSlowVideoEnv, read by open()

    // Screen frames are converted on the producer's thread as they are handed in, so what waits
    // in the video queue and in the pools is the output picture (1.5 bytes a pixel), not the
    // 4-byte screen frame, and the producer's frame goes back to its pool at once. Declared
    // before the queue: nodes still queued go back here when the queue goes.
    GXMemPool m_pictures;
    std::unique_ptr<GX_VideoConvert> m_convert;  // video producer thread (set by open())
    // Set by open(), read by the video producer: a screen frame's size and row length, and the
    // converted picture's size (the encoder's own may be replaced while it encodes).
    int m_inputBytes = 0;
    int m_inputStride = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_pictureBytes = 0;
    GXPacketPool m_audioQueue{kAudioQueueBlocks};
    GXPacketPool m_videoQueue{kVideoQueueFrames};
    GX_EncodeCounters m_counters;

    std::mutex m_stateMutex;  // guards m_threadDone; m_stateCond wakes pause waits and stops
    std::condition_variable m_stateCond;
    bool m_threadDone = true;
};

}  // namespace GX
