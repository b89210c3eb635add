#pragma once

// Reads a recording back with libavformat (and libavcodec for the video frames), so a test
// checks what a player would see.

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct StreamFacts {
    bool present = false;
    int codecId = 0;
    int profile = -99;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;  // r_frame_rate
    int sampleRate = 0;
    int channels = 0;
    double endSeconds = 0.0;  // largest pts + duration over its packets
    int packets = 0;
};

struct MediaFacts {
    bool opened = false;
    std::string error;
    std::string formatName;
    double durationSeconds = 0.0;
    std::string title;
    std::string comment;
    StreamFacts video;
    StreamFacts audio;
    // The counter drawn into each decoded video frame, in presentation order (when a reader
    // was given).
    std::vector<int> counters;
    // The presentation time of each of those frames, in seconds.
    std::vector<double> counterTimes;
};

// Reads the number a test drew into a frame from its luma plane.
using CounterReader = int (*)(const uint8_t* luma, int linesize, int width, int height);

// The streams and duration of the file at path; with a counter reader, also every video frame
// decoded and its counter read.
MediaFacts probeMedia(const std::string& path, CounterReader readCounters = nullptr);

// True when the profile is H.264 baseline (constrained or not).
bool isH264Baseline(int profile);

}  // namespace e2e
