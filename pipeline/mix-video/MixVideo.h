#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "ICaptureBase.h"

class MixImages;

// The video-mixer plug-in object: one grab per output frame. Its thread ticks at start + n / fps
// on CLOCK_MONOTONIC; at each tick it asks the encoder whether it will take a frame, and only
// then asks the scene items for their pictures, waits for the back item's frame (overlays
// composed onto it) and hands it to the data callback with its grab time in node->captureNs.
// A tick is skipped, never made up later, when the encoder is busy or the previous frame's work
// overran it; both are counted.
//
// Thread contract: run() (and the callback) on the mixer thread; start/stop/recv_msg on the
// thread that delivers messages; pause/resume from any thread. Shared state is the atomic flags
// and counters and MixImages, which locks its own data. stop() (and the destructor) join the
// thread before anything it uses goes away.
class MixVideo : public QThread, public ICaptureBase {
public:
    // How long a tick waits for the back item's frame at most; a grab that takes longer (a
    // desktop that stopped answering) gives up the tick, and the ticks it overran are late.
    static constexpr int kGrabWaitMs = 500;
    // The counters, published as global variables when the thread ends.
    static constexpr const char* kGrabbedVar = "KSMixVideo/framesGrabbed";
    static constexpr const char* kSkippedBusyVar = "KSMixVideo/framesSkippedBusy";
    static constexpr const char* kSkippedLateVar = "KSMixVideo/framesSkippedLate";

    // Whether the encoder would take a frame now without waiting.
    using RoomCheck = std::function<bool()>;

    MixVideo();
    // Mixes with images instead of the process-wide MixImages (tests).
    explicit MixVideo(MixImages& images);
    ~MixVideo() override;

    static MixVideo* mixvideo();
    static MixVideo* m_inst;

    void run() override;
    void init() override;
    int recv_msg(const char* msg, void* payload) override;
    bool capture_init() override;
    void start(int* error) override;
    void stop() override;
    void pause() override;
    void resume() override;

    MixImages& images() { return m_images; }
    int framesPerSecond() const { return m_fps.load(); }
    // Replaces the encoder's answer (GXAV_VideoQueueHasRoom); before start().
    void setRoomCheck(RoomCheck check) { m_roomCheck = std::move(check); }

    int framesGrabbed() const { return m_grabbed.load(); }
    int framesSkippedBusy() const { return m_skippedBusy.load(); }
    int framesSkippedLate() const { return m_skippedLate.load(); }

    // The tick n frames after startNs at fps frames a second (no rounding error adds up).
    static std::int64_t tickNs(std::int64_t startNs, std::int64_t n, int fps);

private:
    bool readFramesPerSecond();
    // One tick: asks for the pictures, waits for the frame and hands it on; false when no frame
    // came.
    bool grabAndDeliver(std::int64_t untilNs);
    // Sleeps until the CLOCK_MONOTONIC time; stop() cuts it short.
    void sleepUntilNs(std::int64_t ns);
    void publishCounts();

    MixImages& m_images;
    RoomCheck m_roomCheck;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::atomic<int> m_fps{10};
    std::atomic<int> m_grabbed{0};
    std::atomic<int> m_skippedBusy{0};
    std::atomic<int> m_skippedLate{0};
    bool m_started = false;  // a run whose counts are not published yet; owner thread

    std::mutex m_sleepLock;  // pairs with m_wake; guards no data of its own
    std::condition_variable m_wake;
};
