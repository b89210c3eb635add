#pragma once

// Checks on a recording read back, shared by the file and the RTMP tests.

#include "Feeder.h"
#include "MediaProbe.h"

namespace e2e {

// H.264 baseline video of width x height at the feed's frame rate, AAC audio at the feed's rate
// and channel count, and video ending videoLead seconds after audio, within the pacing's step.
void expectStreams(const MediaFacts& facts, int width, int height, const FeedFormat& format,
                   double videoLead = 0.0);

// How far video may end after (hi) or before (lo) audio beyond the intended lead. The encode
// thread takes video while it leads by at most one frame interval, then waits for audio: a stop
// meets it in that wait, up to two intervals ahead. Audio trails by at most one interval. The
// AAC encoder's priming frame (one audio frame) is cut from the audio when reading back.
struct LeadBounds {
    double lo;
    double hi;
};
LeadBounds pacingBounds(const FeedFormat& format);

// The decoded frames show the drawn counters in order (repeats allowed, nothing reordered),
// at least minDistinct different ones.
void expectCountersInOrder(const MediaFacts& facts, size_t minDistinct);

}  // namespace e2e
