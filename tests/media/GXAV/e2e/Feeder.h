#pragma once

// Feeds the library's entry points from two threads as the mixers do: video frames at the frame
// rate with a blocking hand-off, audio blocks in real time with a non-blocking one. Nodes come
// from two pools of the feeder's own, so a test can check that every node came back.

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "MemBlock/GXMemPool.h"
#include "SyntheticSource.h"

namespace e2e {

struct FeedFormat {
    int width = 320;
    int height = 240;
    int frameRate = 25;
    int sampleRate = 48000;
    int channels = 2;
    int audioBlockMs = 10;
    // Stamp every node with its capture time, as the real sources do (frames: when they are
    // made; audio: its first sample), and hand each frame over this much later, as the video
    // mixer's queue does.
    bool stampCaptures = false;
    int videoDelayMs = 0;
};

// start/stop from the test thread; the counters are safe from any thread.
class Feeder {
public:
    explicit Feeder(const FeedFormat& format);
    ~Feeder();

    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    void start();
    void stop();
    // start, wait ms, stop.
    void runFor(int ms);

    int videoQueued() const { return m_videoQueued; }
    int videoRefused() const { return m_videoRefused; }
    int audioQueued() const { return m_audioQueued; }
    int audioRefused() const { return m_audioRefused; }

    GXMemPool& videoPool() { return m_videoPool; }
    GXMemPool& audioPool() { return m_audioPool; }
    // Nodes this feeder has ever taken from its pools, and how many are idle in them now.
    size_t nodesTaken();
    size_t nodesIdle() const;

    // Takes one node the way the feeder does (counted in nodesTaken).
    GXMemNode* takeVideoNode(int index);
    GXMemNode* takeAudioNode();

private:
    void videoLoop();
    void audioLoop();
    void remember(GXMemNode* node);

    FeedFormat m_format;
    GXMemPool m_videoPool;
    GXMemPool m_audioPool;
    std::atomic<bool> m_running{false};
    std::thread m_video;
    std::thread m_audio;
    std::atomic<int> m_videoIndex{0};
    std::atomic<int> m_videoQueued{0};
    std::atomic<int> m_videoRefused{0};
    std::atomic<int> m_audioQueued{0};
    std::atomic<int> m_audioRefused{0};

    std::mutex m_seenMutex;  // guards m_seen and m_sine
    std::set<const GXMemNode*> m_seen;
    SineSource m_sine;
};

}  // namespace e2e
