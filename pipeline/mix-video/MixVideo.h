#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ICaptureBase.h"

class MixImages;
struct GXMemNode;

// The video-mixer plug-in object: hands composed frames to the data callback and, whenever
// fewer than three are queued, asks the scene items for their next pictures.
//
// Thread contract: run() (and the callback) on the mixer thread; start/stop/recv_msg on the
// thread that delivers messages; pause/resume from any thread. Shared state is the two atomic
// flags and MixImages, which locks its own data. stop() (and the destructor) join the thread
// before anything it uses goes away.
class MixVideo : public QThread, public ICaptureBase {
public:
    // The request cycle's pause while fewer than three frames are queued.
    static constexpr int kRequestSleepMs = 20;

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

    // One turn of the pacing loop: delivers the oldest frame if three are queued (true),
    // otherwise false.
    bool deliverOne();
    // The work of a request cycle after its sleep: pictures asked for, preview repaint asked for.
    void requestCycle();

private:
    bool readFramesPerSecond();
    // Sleeps up to ms; stop() cuts it short.
    void sleepUnlessStopped(int ms);

    MixImages& m_images;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::atomic<int> m_fps{10};

    std::mutex m_sleepLock;  // pairs with m_wake; guards no data of its own
    std::condition_variable m_wake;
};
