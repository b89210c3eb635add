#pragma once

// Sonbridge: captures the sound the computer plays (the monitor of the default PulseAudio sink),
// or the microphone (the default source), and hands it out as interleaved 2-channel signed 16-bit
// little-endian blocks at the device's own rate (a mono source comes with both channels alike).
//
// The capture object is a plain class whose virtual operations sit at fixed positions, so a
// client that loads the library by name needs nothing but this header and the factory.
// Positions (counted from 0) are part of the binary contract; never reorder them.

#include <cstddef>
#include <cstdint>

// The wave-format record in the WAVEFORMATEX layout: the sample rate lies at byte offset 4.
#pragma pack(push, 1)
struct SonbridgeWaveFormat {
    uint16_t wFormatTag;  // 1 = integer PCM
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(offsetof(SonbridgeWaveFormat, nSamplesPerSec) == 4, "rate must sit at offset 4");

// Called on libpulse's thread for every captured block; the block belongs to the library and is
// writable during the call only. The result is passed through unchanged.
using SonbridgeDataFn = int (*)(void* data, int len, void* context);
// Called on libpulse's thread when the captured device goes away or the server drops the stream
// while capturing; cause names why. No block follows until the next start().
using SonbridgeLostFn = void (*)(const char* cause, void* context);

class ISonbridgeAudio {
public:
    /* 0 */ virtual const char* lastError() = 0;  // "" when the last operation succeeded
    /* 1 */ virtual void destroy() = 0;           // stops capturing and deletes the object
    /* 2 */ virtual bool isCapturing() = 0;
    /* 3 */ virtual void start() = 0;  // failure: isCapturing() stays false, lastError() says why
    /* 4 */ virtual void stop() = 0;   // no callback runs once this returns
    /* 5 */ virtual const char* sourceName() = 0;  // the monitor source captured
    /* 6 */ virtual uint64_t blockCount() = 0;     // blocks delivered since creation
    /* 7 */ virtual void setBlockMs(int ms) = 0;   // wished block duration for the next start
    /* 8 */ virtual const SonbridgeWaveFormat* currentFormat() = 0;  // null while unknown
    /* 9 */ virtual void registerCallback(SonbridgeDataFn fn, void* context) = 0;
    // When the first sample of the block being delivered was played into the monitored sink,
    // in CLOCK_MONOTONIC nanoseconds; valid inside the callback only; 0 = not known.
    /* 10 */ virtual int64_t blockCaptureNs() { return 0; }
    /* 11 */ virtual void registerLostCallback(SonbridgeLostFn, void*) {}

protected:
    // Only destroy() deletes, so that a client never depends on the destructor's place.
    ~ISonbridgeAudio() = default;
};

// The factory; null when no sound server or no default sink with a monitor is reachable within a
// short bound. SonbridgeLastError() then tells why (the text of the calling thread's last call).
using CreateSonbridgeAudioFn = ISonbridgeAudio* (*)();
using SonbridgeLastErrorFn = const char* (*)();

extern "C" __attribute__((visibility("default"))) ISonbridgeAudio* CreateSonbridgeAudio();
// The same for the microphone: records the default source (sourceName() names it); null when no
// sound server is reachable. Which source is the default is asked again at every start(): start()
// fails (isCapturing() false, lastError() saying why) when there is none or it is only a sink's
// monitor.
extern "C" __attribute__((visibility("default"))) ISonbridgeAudio* CreateSonbridgeMicrophone();
extern "C" __attribute__((visibility("default"))) const char* SonbridgeLastError();
