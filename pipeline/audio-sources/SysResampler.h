#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

// Brings 2-channel signed 16-bit system-sound blocks from the sound server's rate to the rate
// the recording runs at (libswresample). Rebuilt when either rate changes.
// Thread contract: used by the system-sound thread only.
class SysResampler {
public:
    SysResampler();
    ~SysResampler();

    SysResampler(const SysResampler&) = delete;
    SysResampler& operator=(const SysResampler&) = delete;

    // Resamples len bytes from fromRate to toRate; the output stays valid until the next call.
    // Null (and *outLen 0) when the converter cannot be built.
    const int16_t* process(const int16_t* data, int len, int fromRate, int toRate, int* outLen);

private:
    struct SwrFree {
        void operator()(SwrContext* swr) const;
    };
    std::unique_ptr<SwrContext, SwrFree> m_swr;
    int m_fromRate = 0;
    int m_toRate = 0;
    std::vector<int16_t> m_output;
};
