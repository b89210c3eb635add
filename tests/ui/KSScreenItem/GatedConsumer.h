#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "MemBlock/GXMemPool.h"

// A data callback that behaves like the screen item's frame gate: each call waits for a permit
// the test releases, then takes the frame (checks it, keeps a few pixels) and gives the node back
// to its pool. The test sees how many calls came in and how many frames went through.
// hook() runs on the grabber thread; everything else on the test thread; all of it under m_lock.
class GatedConsumer {
public:
    GatedConsumer(int frameWidth, int frameHeight) : m_width(frameWidth), m_height(frameHeight) {}

    // The data callback; context is the GatedConsumer.
    static bool hook(void* node, int len, void* context);

    void release(int permits);
    // Waits (bounded, so a broken build fails instead of hanging) until at least
    // `entered` calls have come in and `delivered` frames have gone through.
    bool waitFor(int entered, int delivered);
    void setResult(bool goOn);

    int entered();
    int delivered();
    // 0xRRGGBB at (x, y) of delivered frame i.
    std::uint32_t pixel(int frame, int x, int y);
    bool allLengthsRight();
    // Whether delivered frame i holds colour rgb anywhere.
    bool frameHolds(int frame, std::uint32_t rgb);

private:
    bool take(GXMemNode* node, int len);

    std::mutex m_lock;
    std::condition_variable m_changed;
    const int m_width;
    const int m_height;
    int m_permits = 0;
    int m_entered = 0;
    int m_delivered = 0;
    bool m_goOn = true;
    bool m_lengthsRight = true;
    std::vector<std::vector<std::uint8_t>> m_frames;
};
