#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

struct AVAudioFifo;
struct SwrContext;

// One sound source's queue between its own thread and the mixer's clock: blocks arrive whenever
// the source delivers them (steadily, in bursts of seconds, or not at all) and the mixer takes
// exactly one block's worth at each tick of its clock.
//
// - A source that is late is not waited for: what is missing is silence.
// - A burst is absorbed: up to kCapacityMs of sound waits here (older sound beyond that is the
//   only thing ever dropped, and counted).
// - Playout starts (and restarts after running dry) once kCushionMs wait, so a source whose
//   blocks arrive with ordinary jitter is not chopped into pieces.
// - Placed by its capture times when the mixer says which capture time each block wants (a
//   timeline: another source's or the mixer's own): sound older than wanted by more than
//   kAlignMs (a burst that arrived late, a source that stalled) is dropped as too late and
//   counted, so the source never plays behind the timeline; sound newer than wanted waits behind
//   silence. Smaller differences are left to the drift correction, so stamps' jitter never
//   chops the sound. Without a wanted time (or capture times) the buffer plays first in, first
//   out from the cushion on.
// - Drift between the source's clock and the mixer's is corrected by resampling: every
//   kWindowMs (longer than any burst seen, so each window holds a trough) the lowest fill left
//   after a take is compared with the cushion (placed by capture times: the mean difference
//   between the capture time played and the one wanted), and when they differ by more than
//   kDeadbandMs
//   swresample's compensation stretches or shrinks the next window by that difference (at most
//   kMaxCorrection of it, a pitch change of 3.5 cents at most), so the delay stays bounded
//   however long the recording runs. The same resampler brings the source's rate to the
//   mixer's.
//
// Samples are 2-channel signed 16-bit, counted in frames (one frame = two samples).
// Thread contract: push() on the source's thread, mixInto() on the mixer's clock thread, the rest
// from either; all state sits behind one mutex.
class JitterBuffer {
public:
    static const int kCapacityMs = 8000;
    static const int kCushionMs = 40;
    static const int kWindowMs = 10000;
    static const int kDeadbandMs = 5;
    static constexpr double kMaxCorrection = 0.002;
    static const int kAlignMs = 30;

    // What happened since the last clear().
    struct Counts {
        int64_t framesIn = 0;       // after conversion to the mixer's rate
        int64_t framesOut = 0;      // taken by the mixer
        int64_t silentFrames = 0;   // the mixer wanted sound and there was none
        int64_t droppedFrames = 0;  // oldest sound dropped because kCapacityMs were waiting
        int64_t correctedFrames = 0;  // net frames added (+) or removed (-) by drift correction
        int64_t lateFrames = 0;     // dropped: captured before the time the mixer wanted
    };

    explicit JitterBuffer(int mixRate);
    ~JitterBuffer();
    JitterBuffer(const JitterBuffer&) = delete;
    JitterBuffer& operator=(const JitterBuffer&) = delete;

    // frames of sound at rate whose first frame was captured at firstNs (CLOCK_MONOTONIC; 0 when
    // the source does not know). False when the block could not be taken (bad rate, no memory).
    bool push(const int16_t* samples, int frames, int rate, int64_t firstNs);
    // Adds the next `frames` frames of this source to out (with clipping); frames the source
    // does not have stay as they are. Returns the frames of sound added. *firstNs receives the
    // capture time of the first frame added (0 when none was added or the time is unknown).
    // wantNs: the capture time out's first frame stands for (0: play in order from the
    // cushion on).
    int mixInto(int16_t* out, int frames, int64_t* firstNs = nullptr, int64_t wantNs = 0);
    // Forgets all sound and counts (a new recording, or a resume).
    void clear();

    int mixRate() const { return m_mixRate; }
    int waitingFrames() const;
    // The longest a block has taken since clear() from the capture of its first frame to its
    // push (0: no block with a capture time yet): how far behind its capture the source's sound
    // can be placed at the earliest.
    int64_t latenessNs() const;

    Counts counts() const;

private:
    struct FifoFree { void operator()(AVAudioFifo* fifo) const; };
    struct SwrFree { void operator()(SwrContext* swr) const; };

    bool prepareConverter(int rate);  // locked
    void correctDrift(int frames);    // locked; called once per mixInto
    // Where the next take begins in out when placed by capture time: drops sound captured too
    // long before wantNs, returns the frames of silence before sound captured too long after
    // it (frames or more: nothing to take now). Locked.
    int align(int64_t wantNs, int frames);

    const int m_mixRate;
    mutable std::mutex m_mutex;
    std::unique_ptr<AVAudioFifo, FifoFree> m_fifo;
    std::unique_ptr<SwrContext, SwrFree> m_swr;
    int m_swrRate = 0;            // the input rate m_swr converts from
    bool m_playing = false;       // false: filling up to the cushion before playout
    int64_t m_tailNs = 0;         // capture time just after the newest frame waiting, 0: unknown
    int64_t m_windowFrames = 0;   // frames taken in the current window
    int64_t m_windowMinFill = -1; // lowest fill seen in it (-1: none yet)
    int64_t m_windowOffsetNs = 0; // placed by capture times: the sum of (played - wanted)
    int64_t m_windowOffsets = 0;  // and how many takes it holds
    bool m_windowHadInput = false;
    int64_t m_latenessNs = 0;
    Counts m_counts;
};
