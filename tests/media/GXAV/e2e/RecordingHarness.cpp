/*
 * Implements the pieces every recording test shares. SignalLog counts the library's progress
 * callback by kind under one mutex and wakes waiters on each call. makeMovieInfo fills the start
 * record from a feed format and routes the callback to a given log. init passes the fixture's
 * error buffer with its size, so lastError can read the library's message. TearDown stops the
 * feeder, then the library, then compares the feeder's node counts.
 */
#include "RecordingHarness.h"

#include <chrono>

namespace e2e {

void SignalLog::callback(int a, int b, void* log) {
    auto* self = static_cast<SignalLog*>(log);
    {
        std::lock_guard<std::mutex> guard(self->m_mutex);
        // Classification: (-1, -1) or (-1, positive errno) counts as a failure, and (-2, -2) as a
        // size signal. Every other pair is progress, so (-1, 0) or (-2, 5) land in m_progress.
        if (a == -1 && (b == -1 || b > 0)) {  // a failure, with its errno where it is known
            ++self->m_failures;
        } else if (a == -2 && b == -2) {
            ++self->m_sizeSignals;
        } else {
            ++self->m_progress;
        }
    }
    // Notifying after the guard is released lets a woken waiter take the mutex at once instead of
    // blocking on it.
    self->m_changed.notify_all();
}

int SignalLog::failures() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_failures;
}

int SignalLog::sizeSignals() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_sizeSignals;
}

int SignalLog::progress() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_progress;
}

bool SignalLog::waitForFailures(int count, int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is rechecked on every wakeup, so spurious wakeups are harmless. The result is
    // false when fewer than count failures arrived within ms.
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [&] { return m_failures >= count; });
}

GX_MovieInfo makeMovieInfo(const std::string& target, const FeedFormat& format, SignalLog* log) {
    GX_MovieInfo info;
    info.FrameFormat = GX_FRAME_BGRA;
    info.frameRate = format.frameRate;
    info.video_bitrate = 800;
    info.width = info.scale_width = format.width;
    info.height = info.scale_height = format.height;
    // A GOP length equal to the frame rate puts one keyframe in every second's worth of frames.
    info.gopSize = format.frameRate;
    info.maxBframe = 0;
    info.quality = 0.0;
    info.autoJumpFrame = true;
    info.audio_samplerate = format.sampleRate;
    info.channels = format.channels;
    info.audio_bitrate = 128;
    info.has_audio_video = GX_HAS_AUDIO | GX_HAS_VIDEO;
    info.setSavePath(target.c_str());
    info.full_signal = &SignalLog::callback;
    info.full_param = log;
    info.mediaInfo = kMediaInfo;
    return info;
}

int GXAVEndToEnd::init(const GX_MovieInfo& info) {
    return GXAV_init(nullptr, 0, 0, info, m_error, sizeof(m_error));
}

void GXAVEndToEnd::TearDown() {
    // The feeder is stopped first, so nothing more is handed in while GXAV_Stop runs. The node
    // counts are compared only after both have stopped.
    m_feeder.stop();
    // A failed test may leave a recording behind; the next test must start from none.
    EXPECT_EQ(GXAV_Stop(nullptr, 0), 1);
    EXPECT_EQ(m_feeder.nodesIdle(), m_feeder.nodesTaken())
        << "a node handed to the library did not come back to its pool";
}

}  // namespace e2e
