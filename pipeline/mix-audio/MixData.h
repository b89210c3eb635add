#pragma once

#include <atomic>
#include <cstdint>

// Which source a pending run came from.
enum MD_TYPE { MD_NONE = 0, MD_SYS = 1, MD_MIC = 2 };

// Mixes the microphone and the system sound: a block of one source waits in the pending buffer
// until a block of the other source arrives, the overlapping samples are summed with clipping
// and appended to the output buffer, from which the delivering thread pops them.
// Samples are signed 16-bit; a count counts single values (a stereo frame is two).
// Thread contract: safe from any thread. The pending state is reachable only under the mixing
// lock, the output buffer only under the output lock (always taken after the mixing lock).
class MixData {
public:
    static const int kCapacity = 102400;  // samples in each buffer; pop(kCapacity) takes all

    static MixData& instance();
    MixData();

    // A block of len bytes from one source. mix = false appends it straight to the output.
    void push_data(const int16_t* data, int len, MD_TYPE type, bool mix = true);
    // Appends n samples to the output buffer when all of them fit.
    void push(const int16_t* samples, int n);
    // count == kCapacity: everything waiting. Otherwise exactly count samples once that many
    // wait (0 before); samples not taken stay for the next pop. Returns the samples copied.
    int pop(int16_t* buffer, int count);
    int available();
    int pending();
    MD_TYPE pendingSource();
    // Samples of type waiting in the pending buffer (0 while the other source's wait).
    int pendingOf(MD_TYPE type);

    void clear();  // empties both buffers and stops accepting pushes
    void setRunning(bool running) { m_running = running; }
    bool running() const { return m_running; }

private:
    void mixRun(const int16_t* pending, const int16_t* block, int n);  // both locks held
    void appendOutput(const int16_t* samples, int n);                  // output lock held

    int m_outputCount;
    int m_pendingCount;
    MD_TYPE m_pendingSource;
    int16_t m_output[kCapacity];
    int16_t m_pending[kCapacity];
    std::atomic<bool> m_running;
    int m_largestLen;  // bytes
    int m_pushes;      // accepted pushes since clear()
};
