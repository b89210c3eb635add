#pragma once

// What happened to the frames and sound blocks of one recording, and when the video encoder
// counts as overloaded.

#include <atomic>
#include <cstdint>

namespace GX {

// Thread contract: every counter is atomic; the producers count on their threads, the video
// encode thread counts encodes and asks overloadDue(); any thread reads.
class GX_EncodeCounters {
public:
    // The overload is told at most once in this many seconds while it lasts ...
    static constexpr int kReportEverySeconds = 5;
    // ... and only when at least this share of the frames of the last such period was skipped
    // because the encoder was busy.
    static constexpr double kOverloadShare = 0.1;

    std::atomic<uint64_t> handedIn{0};      // video frames handed to the library
    std::atomic<uint64_t> encoded{0};       // video frames given to the encoder
    std::atomic<uint64_t> skippedBusy{0};   // handed in to a full video queue: the encoder is behind
    std::atomic<uint64_t> noRoom{0};        // not grabbed: the capture asked and the queue was full
    std::atomic<uint64_t> skippedLate{0};   // older than the last frame's time slot
    std::atomic<uint64_t> beyondRate{0};    // a second frame for a slot already filled
    std::atomic<uint64_t> repeated{0};      // the last picture encoded again to last until the stop
    std::atomic<uint64_t> audioBlocks{0};   // sound blocks handed in
    std::atomic<uint64_t> audioLost{0};     // sound blocks refused (the sound queue was full)

    // Video encode thread: true (once per period) when the encoder has been overloaded since
    // the last period began at nowNs; then *busyInPeriod says how many frames it skipped.
    bool overloadDue(int64_t nowNs, uint64_t* busyInPeriod);

    // Frames the encoder was too busy for, and frames offered (handed in or not grabbed for it).
    uint64_t busy() const { return skippedBusy + noRoom; }
    uint64_t offered() const { return handedIn + noRoom; }

private:
    int64_t m_periodStartNs = 0;  // video encode thread only, as the two below
    uint64_t m_busyAtStart = 0;
    uint64_t m_framesAtStart = 0;
};

}  // namespace GX
