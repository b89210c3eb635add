#include "GX_AVManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "GXPacketPool.h"
#include "GX_AVEncoder.h"

namespace GX {

std::atomic<bool> GX_AVManager::s_is_network_blocked{false};

namespace {

constexpr char kRtmpBusyText[] = "RTMP: AVManager is still running, please wait ...";
constexpr char kUnterminatedPathText[] = "@ init(...)  filename is not terminated";
constexpr char kRtmpPrefix[] = "rtmp://";
// A pass never asks for more frames than this, whatever offset the caller set.
constexpr double kMaxFramesPerPass = 1e6;

bool isRtmpTarget(const char* path) {
    return std::strncmp(path, kRtmpPrefix, sizeof(kRtmpPrefix) - 1) == 0;
}

// strncpy into a caller's buffer of size bytes, always terminated.
void copyErrorText(char* errorText, int size, const std::string& text) {
    if (errorText == nullptr || size <= 0) {
        return;
    }
    std::strncpy(errorText, text.c_str(), static_cast<size_t>(size));
    errorText[size - 1] = '\0';
}

void giveBack(GXMemNode* node) {
    if (node != nullptr && node->pool != nullptr) {
        node->pool->gx_free(node);
    }
}

// Gives a dequeued node back to its pool on every path out of an encode step.
struct NodeGiveBack {
    void operator()(GXMemNode* node) const { giveBack(node); }
};
using NodeHold = std::unique_ptr<GXMemNode, NodeGiveBack>;

// Texts from the encoder may quote the target; a stream key must not reach a log.
std::string withMaskedTarget(std::string text, const char* target) {
    const size_t len = strnlen(target, GX_MovieInfo::kSavePathSize);
    if (len == 0) {
        return text;
    }
    const std::string raw(target, len);
    const std::string masked = maskedTarget(target);
    for (size_t at = text.find(raw); at != std::string::npos;
         at = text.find(raw, at + masked.size())) {
        text.replace(at, raw.size(), masked);
    }
    return text;
}

}  // namespace

GX_AVManager::GX_AVManager() = default;

GX_AVManager::~GX_AVManager() {
    if (!m_finished && GX_Stop() == 0) {
        // The thread still uses the encoder: wait for it rather than free what it holds.
        m_thread.join();
        if (m_encoder) {
            m_encoder->uninit();
        }
    }
}

void GX_AVManager::setFileTarget(const std::string& path, bool overwrite, int64_t reserveBytes) {
    m_fileTarget = path;
    m_overwrite = overwrite;
    m_reserveBytes = reserveBytes;
}

int GX_AVManager::openCause() const {
    return m_encoder ? m_encoder->fileCause() : 0;
}

bool GX_AVManager::fileComplete() const {
    return m_encoder && m_encoder->fileComplete();
}

std::string GX_AVManager::fileProblem() const {
    return m_encoder ? m_encoder->fileProblem() : std::string("not opened");
}

bool GX_AVManager::open(GX_MovieInfo* info, char* errorText, int errorTextSize) {
    if (m_fileTarget.empty() && !info->savePathTerminated()) {
        // Reading on would leave the field; recording to a cut name is no better.
        copyErrorText(errorText, errorTextSize, kUnterminatedPathText);
        return false;
    }
    if (isRtmpTarget(info->save_path) && s_is_network_blocked) {
        copyErrorText(errorText, errorTextSize, kRtmpBusyText);
        return false;
    }
    m_encoder = std::make_unique<GX_AVEncoder>(static_cast<GX_AVEnum>(info->has_audio_video));
    if (!m_fileTarget.empty()) {
        m_encoder->setFileTarget(m_fileTarget, m_overwrite, m_reserveBytes);
    }
    m_movieInfo = *info;
    const int channels = m_movieInfo.channels > 0 ? m_movieInfo.channels : 1;
    m_audioBuffer.assign(static_cast<size_t>(channels) * GX_AVEncoder::kAudioPieceBytesPerChannel,
                         0);
    try {
        const bool opened = m_encoder->init(&m_movieInfo);
        m_movieInfo.stream_target = nullptr;  // the caller's text; the encoder keeps a copy
        return opened;
    } catch (const std::string& text) {
        copyErrorText(errorText, errorTextSize, text);
    } catch (const std::exception& e) {
        copyErrorText(errorText, errorTextSize, std::string("@ ") + e.what());
    }
    m_movieInfo.stream_target = nullptr;
    return false;
}

void GX_AVManager::GX_Start() {
    if (m_thread.joinable()) {
        if (!waitThreadDone(0)) {
            return;  // already running
        }
        m_thread.join();
    }
    m_pause = false;
    m_stop = false;
    m_finished = false;
    m_gotFirstVideo = false;
    m_startNs = gx_monotonic_ns();
    m_anchorNs = 0;
    m_anchorBytes = 0;
    m_framesStamped = true;
    GXAudioPacketPool::instance().queue()->gx_enter();
    GXVideoPacketPool::instance().queue()->gx_enter();
    {
        std::lock_guard<std::mutex> guard(m_stateMutex);
        m_threadDone = false;
    }
    m_thread = std::thread([this] { static_RUN(this); });
}

void GX_AVManager::GX_Pause() {
    m_pause = true;
}

void GX_AVManager::GX_Resume() {
    m_pause = false;
    { std::lock_guard<std::mutex> guard(m_stateMutex); }
    m_stateCond.notify_all();
}

bool GX_AVManager::is_Working() const {
    return !m_pause && !m_stop;
}

void GX_AVManager::setAudioAhead(double seconds) {
    m_audioAhead = seconds;
}

bool GX_AVManager::isRtmp() const {
    return isRtmpTarget(m_movieInfo.save_path);
}

void GX_AVManager::requestStop() {
    m_stop = true;
    { std::lock_guard<std::mutex> guard(m_stateMutex); }
    m_stateCond.notify_all();
    // Wakes a consumer waiting for data and a producer waiting for room; both queues give
    // every node they hold back to its pool.
    GXAudioPacketPool::instance().gx_exit();
    GXVideoPacketPool::instance().gx_exit();
    // The thread ends only once a connect returns; nothing is sent yet, so cut it short.
    if (m_connecting && m_encoder) {
        m_encoder->interrupt();
    }
}

int GX_AVManager::GX_Stop() {
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        requestStop();  // the encode thread cannot join itself
        return 0;
    }
    requestStop();
    if (m_thread.joinable()) {
        if (!isRtmp()) {
            // A file is finished whatever it takes: the writer drains what is queued (a slow
            // disk only delays it), and the trailer makes the movie readable.
            waitThreadDone(-1);
        } else if (!waitThreadDone(kStopGraceMs)) {
            // Still inside the output (a stalled network write): make that I/O fail.
            if (m_encoder) {
                m_encoder->interrupt();
            }
            if (!waitThreadDone(kStopBoundMs - kStopGraceMs)) {
                return 0;
            }
        }
        m_thread.join();
    }
    // Only now nobody else uses the encoder.
    if (m_encoder) {
        m_encoder->uninit();
    }
    m_finished = true;
    return 1;
}

bool GX_AVManager::waitThreadDone(int ms) {
    std::unique_lock<std::mutex> lock(m_stateMutex);
    if (ms < 0) {
        m_stateCond.wait(lock, [this] { return m_threadDone; });
        return true;
    }
    return m_stateCond.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return m_threadDone; });
}

void GX_AVManager::markThreadDone() {
    {
        std::lock_guard<std::mutex> guard(m_stateMutex);
        m_threadDone = true;
    }
    m_stateCond.notify_all();
}

bool GX_AVManager::waitWhilePaused() {
    std::unique_lock<std::mutex> lock(m_stateMutex);
    m_stateCond.wait_for(lock, std::chrono::milliseconds(kPauseWaitMs),
                         [this] { return !m_pause || m_stop; });
    return !m_stop;
}

void GX_AVManager::signalFull(int a, int b) {
    if (m_movieInfo.full_signal != nullptr) {
        m_movieInfo.full_signal(a, b, m_movieInfo.full_param);
    }
}

bool GX_AVManager::GX_writeVideo(GXMemNode* node, bool block) {
    if (node == nullptr) {
        return false;
    }
    if (node->used < 0 || GXVideoPacketPool::instance().queue()->enqueue(node, block) != 0) {
        giveBack(node);
        return false;
    }
    return true;
}

bool GX_AVManager::GX_writeAudio(GXMemNode* node, bool block) {
    if (node == nullptr) {
        return false;
    }
    if (node->used < 0 || GXAudioPacketPool::instance().queue()->enqueue(node, block) != 0) {
        giveBack(node);
        return false;
    }
    return true;
}

bool GX_AVManager::encVideoFrame() {
    // With autoJumpFrame only the very first frame is waited for; later gaps become repeats
    // or skips so that audio never stalls behind missing video.
    const bool autoJump = m_movieInfo.autoJumpFrame;
    const bool wait = !autoJump || !m_gotFirstVideo;
    void* item = nullptr;
    const int result = GXVideoPacketPool::instance().queue()->dequeue(&item, wait);
    NodeHold node(static_cast<GXMemNode*>(item));
    if (autoJump) {
        m_gotFirstVideo = true;
    }
    if (result == 2) {
        return false;
    }
    if (node) {
        m_framesStamped = node->captureNs != 0;
        m_encoder->writeVideoFrame(reinterpret_cast<const unsigned char*>(node->data), node->used);
    } else {
        m_encoder->writeVideoFrame(nullptr, 0);
    }
    return true;
}

bool GX_AVManager::encAudioFrame() {
    const int n = static_cast<int>(m_audioBuffer.size());
    GXReadStamp first;
    if (GXAudioPacketPool::instance().readnBytes(m_audioBuffer.data(), n, &first) != 0) {
        return false;
    }
    if (first.captureNs != 0) {
        // The block's first byte sits first.offset bytes before this frame's first byte.
        m_anchorNs = first.captureNs;
        m_anchorBytes = static_cast<int64_t>(m_encoder->audioTaken()) - first.offset;
    }
    m_encoder->writeAudioFrame(m_audioBuffer.data(), n);
    return true;
}

int64_t GX_AVManager::pictureTimeNs(int64_t anchorNs, int64_t anchorBytes, int channels,
                                    int sampleRate, int64_t videoPts, int frameRate,
                                    double audioAhead) {
    const double bytesPerSecond = 2.0 * channels * sampleRate;
    if (anchorNs == 0 || frameRate <= 0 || bytesPerSecond <= 0) {
        return 0;
    }
    const double audioSeconds = static_cast<double>(videoPts) / frameRate - audioAhead;
    const double sinceAnchor = audioSeconds - anchorBytes / bytesPerSecond;
    return anchorNs + static_cast<int64_t>(std::llround(sinceAnchor * 1e9));
}

GX_FrameChoice GX_AVManager::chooseFrame(const GX_FrameWindow& frames, int64_t targetNs,
                                         int64_t intervalNs, bool mayWait) {
    if (targetNs == 0 || (frames.hasHead && frames.headNs == 0)) {
        return frames.hasHead ? GX_FrameChoice::Take : GX_FrameChoice::Repeat;
    }
    const int64_t half = intervalNs / 2;
    const int64_t latest = targetNs + half;  // frames grabbed after this belong to a later picture
    if (!frames.hasHead) {
        return mayWait ? GX_FrameChoice::Wait : GX_FrameChoice::Repeat;
    }
    if (frames.headNs > latest) {
        // Meant for the next picture. If that one has a frame of its own behind it, show it
        // here already rather than repeat and then skip one of the two; within one interval.
        if (frames.headNs > targetNs + intervalNs) {
            return GX_FrameChoice::Repeat;
        }
        if (!frames.hasNext) {
            return mayWait ? GX_FrameChoice::Wait : GX_FrameChoice::Repeat;
        }
        return frames.nextNs != 0 && frames.nextNs <= latest + intervalNs ? GX_FrameChoice::Take
                                                                          : GX_FrameChoice::Repeat;
    }
    if (frames.hasNext && frames.nextNs != 0 && frames.nextNs <= latest &&
        std::llabs(frames.nextNs - targetNs) <= std::llabs(frames.headNs - targetNs)) {
        return GX_FrameChoice::Skip;
    }
    // Grabbed before the picture's time with nothing after it yet: a closer frame may still be
    // on its way.
    if (!frames.hasNext && frames.headNs < targetNs && mayWait) {
        return GX_FrameChoice::Wait;
    }
    return GX_FrameChoice::Take;
}

bool GX_AVManager::encVideoFrameTimed() {
    const int frameRate = m_encoder->frameRate();
    const int64_t intervalNs = frameRate > 0 ? 1000000000 / frameRate : 0;
    if (!m_gotFirstVideo && !holdFirstVideo()) {
        return false;
    }
    for (;;) {
        if (!topUpHeldVideo()) {
            return false;
        }
        const int64_t targetNs = m_framesStamped
                                     ? pictureTimeNs(m_anchorNs, m_anchorBytes,
                                                     m_encoder->channels(), m_encoder->sampleRate(),
                                                     m_encoder->videoPts(), frameRate, m_audioAhead)
                                     : 0;
        GX_FrameWindow frames;
        frames.hasHead = m_videoHead != nullptr;
        frames.headNs = frames.hasHead ? m_videoHead->captureNs : 0;
        frames.hasNext = m_videoNext != nullptr;
        frames.nextNs = frames.hasNext ? m_videoNext->captureNs : 0;
        const int64_t waitLeftNs = targetNs + int64_t(kMaxVideoLagMs) * 1000000 - gx_monotonic_ns();
        const bool mayWait = waitLeftNs > 0 && GXAudioPacketPool::instance().queue()->emptyValue() >
                                                   kAudioSlotsKeptFree;
        switch (chooseFrame(frames, targetNs, intervalNs, mayWait)) {
            case GX_FrameChoice::Skip:
                dropHeadFrame();
                continue;
            case GX_FrameChoice::Take:
                encodeHeadFrame();
                return true;
            case GX_FrameChoice::Repeat:
                m_encoder->writeVideoFrame(nullptr, 0);
                return true;
            case GX_FrameChoice::Wait: {
                const int64_t waitMs =
                    std::clamp<int64_t>((waitLeftNs + 999999) / 1000000, 1, kVideoWaitStepMs);
                if (!waitForVideo(waitMs)) {
                    return false;
                }
                continue;
            }
        }
    }
}

bool GX_AVManager::holdFirstVideo() {
    void* item = nullptr;
    const int result = GXVideoPacketPool::instance().queue()->dequeue(&item, true);
    if (result == 2) {
        giveBack(static_cast<GXMemNode*>(item));
        return false;
    }
    m_gotFirstVideo = true;
    holdVideo(static_cast<GXMemNode*>(item));
    // A frame the video mixer composed before the recording started (it hands over what it had
    // queued) would open the file with the screen as it was seconds earlier.
    const int frameRate = m_encoder->frameRate();
    const int64_t staleBefore = m_startNs - (frameRate > 0 ? 1000000000 / frameRate : 0);
    while (m_videoHead != nullptr && m_videoHead->captureNs != 0 &&
           m_videoHead->captureNs < staleBefore) {
        if (!topUpHeldVideo()) {
            return false;
        }
        if (m_videoNext == nullptr) {
            if (!waitForVideo(kMaxVideoLagMs)) {
                return false;
            }
            if (m_videoNext == nullptr) {
                break;  // nothing newer came: the old frame is better than none
            }
        }
        dropHeadFrame();
    }
    return true;
}

bool GX_AVManager::topUpHeldVideo() {
    queue_producer_consumer* queue = GXVideoPacketPool::instance().queue();
    while (m_videoNext == nullptr) {
        void* item = nullptr;
        const int result = queue->dequeue(&item, false);
        if (result == 2) {
            return false;
        }
        if (result != 0) {
            return true;
        }
        holdVideo(static_cast<GXMemNode*>(item));
    }
    return true;
}

bool GX_AVManager::waitForVideo(int64_t ms) {
    void* item = nullptr;
    const int result = GXVideoPacketPool::instance().queue()->dequeueWithin(&item, long(ms));
    if (result == 2) {
        giveBack(static_cast<GXMemNode*>(item));
        return false;
    }
    holdVideo(static_cast<GXMemNode*>(item));
    return !m_stop;
}

void GX_AVManager::holdVideo(GXMemNode* node) {
    if (node == nullptr) {
        return;
    }
    m_framesStamped = node->captureNs != 0;
    (m_videoHead == nullptr ? m_videoHead : m_videoNext) = node;
}

void GX_AVManager::encodeHeadFrame() {
    NodeHold node(m_videoHead);
    m_videoHead = m_videoNext;
    m_videoNext = nullptr;
    m_encoder->writeVideoFrame(reinterpret_cast<const unsigned char*>(node->data), node->used);
}

void GX_AVManager::dropHeadFrame() {
    giveBack(m_videoHead);
    m_videoHead = m_videoNext;
    m_videoNext = nullptr;
}

void GX_AVManager::releaseHeldVideo() {
    giveBack(m_videoHead);
    giveBack(m_videoNext);
    m_videoHead = nullptr;
    m_videoNext = nullptr;
}

GX_PacingStep GX_AVManager::pacingStep(uint64_t audioTakenBytes, int channels, int sampleRate,
                                       int64_t videoPts, int frameRate, double audioAhead) {
    GX_PacingStep step;
    if (frameRate <= 0) {
        step.videoFrames = 1;
        return step;
    }
    const double bytesPerSecond = 2.0 * channels * sampleRate;
    const double audioTime = bytesPerSecond > 0 ? audioTakenBytes / bytesPerSecond : 0.0;
    const double videoTime = static_cast<double>(videoPts) / frameRate;
    const double interval = 1.0 / frameRate;
    const double diff = audioTime - videoTime + audioAhead;
    if (diff > interval) {
        // The smallest n with diff - (n - 1) * interval <= interval.
        step.videoFrames =
            static_cast<int>(std::ceil(std::fmin(diff / interval, kMaxFramesPerPass)));
    } else if (diff < -interval) {
        step.audioFrame = true;
    } else {
        step.videoFrames = 1;
    }
    return step;
}

GX_PacingStep GX_AVManager::nextPacingStep() const {
    return pacingStep(m_encoder->audioTaken(), m_encoder->channels(), m_encoder->sampleRate(),
                      m_encoder->videoPts(), m_encoder->frameRate(), m_audioAhead);
}

void GX_AVManager::run_audio_video() {
    while (!m_stop) {
        if (m_pause) {
            waitWhilePaused();
            continue;
        }
        if (!m_encoder) {
            return;
        }
        const GX_PacingStep step = nextPacingStep();
        if (step.audioFrame) {
            if (!encAudioFrame()) {
                return;
            }
            continue;
        }
        const bool timed = m_movieInfo.autoJumpFrame;
        for (int i = 0; i < step.videoFrames; ++i) {
            if (!(timed ? encVideoFrameTimed() : encVideoFrame())) {
                return;
            }
        }
    }
}

void GX_AVManager::run_only_audio() {
    while (!m_stop) {
        if (m_pause) {
            waitWhilePaused();
            continue;
        }
        if (!m_encoder || !encAudioFrame()) {
            return;
        }
    }
}

void GX_AVManager::run_only_video() {
    using Clock = std::chrono::steady_clock;
    const int frameMs = m_movieInfo.frameRate > 0 ? 1000 / m_movieInfo.frameRate : 0;
    while (!m_stop) {
        if (m_pause) {
            waitWhilePaused();
            continue;
        }
        if (!m_encoder) {
            return;
        }
        const Clock::time_point begin = Clock::now();
        if (!encVideoFrame()) {
            return;
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
        if (elapsed < frameMs) {
            // Holds the frame rate; a stop cuts the wait short.
            std::unique_lock<std::mutex> lock(m_stateMutex);
            m_stateCond.wait_for(lock, std::chrono::milliseconds(frameMs - elapsed),
                                 [this] { return m_stop.load(); });
        }
    }
}

void GX_AVManager::run_av_convert_format() {
    queue_producer_consumer* audioQueue = GXAudioPacketPool::instance().queue();
    queue_producer_consumer* videoQueue = GXVideoPacketPool::instance().queue();
    // Input arrives faster than real time: never wait on an empty queue, take what is there.
    auto idle = [this](int ms) {
        std::unique_lock<std::mutex> lock(m_stateMutex);
        m_stateCond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    };
    while (!m_stop) {
        if (m_pause) {
            waitWhilePaused();
            continue;
        }
        if (!m_encoder) {
            return;
        }
        const GX_PacingStep step = nextPacingStep();
        if (step.audioFrame) {
            bool ok = true;
            if (audioQueue->fullValue() > 0) {
                ok = encAudioFrame();
            } else if (videoQueue->fullValue() > 0) {
                ok = encVideoFrame();
            } else {
                idle(kConvertIdleAudioMs);
            }
            if (!ok) {
                return;
            }
            continue;
        }
        for (int i = 0; i < step.videoFrames; ++i) {
            bool ok = true;
            if (videoQueue->fullValue() > 0) {
                ok = encVideoFrame();
            } else if (audioQueue->fullValue() > 0) {
                ok = encAudioFrame();
            } else {
                idle(kConvertIdleVideoMs);
                break;
            }
            if (!ok) {
                return;
            }
        }
    }
}

void* GX_AVManager::static_RUN(void* manager) {
    static_cast<GX_AVManager*>(manager)->threadMain();
    return nullptr;
}

void GX_AVManager::threadMain() {
    const bool rtmp = isRtmp();
    bool started = false;
    // m_connecting before the stop test: a stop either sees it and interrupts the connect, or
    // is seen here and the connect is not tried.
    m_connecting = true;
    if (rtmp) {
        s_is_network_blocked = true;
    }
    if (!m_stop && m_encoder) {
        try {
            started = m_encoder->start();
        } catch (const std::string& text) {
            std::fprintf(stderr, "GX_AVManager: %s\n",
                         withMaskedTarget(text, m_movieInfo.save_path).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "GX_AVManager: start of %s failed: %s\n",
                         maskedTarget(m_movieInfo.save_path).c_str(), e.what());
        }
    }
    m_connecting = false;
    if (rtmp) {
        s_is_network_blocked = false;
    }
    if (!started) {
        // A connect cut short by a stop is not a failure the client has to react to.
        if (!m_stop) {
            // A stream that never started says why before the failure itself.
            if (m_encoder && m_encoder->liveStartFailure() != 0) {
                signalFull(GX_LIVE_NEVER_STARTED, m_encoder->liveStartFailure());
            }
            signalFull(-1, -1);
        } else if (m_encoder && m_encoder->liveStartFailure() != 0) {
            // Stopped while connecting: no failure to react to, but nothing was streamed.
            signalFull(GX_LIVE_NEVER_STARTED, m_encoder->liveStartFailure());
        }
        markThreadDone();
        return;
    }
    if (m_movieInfo.full_signal != nullptr && m_encoder->writer() != nullptr) {
        m_encoder->writer()->registerFullSignal(m_movieInfo.full_signal, m_movieInfo.full_param);
    }
    const int flags = m_encoder->avFlags();
    const bool audio = (flags & GX_AV_AUDIO) != 0;
    const bool video = (flags & GX_AV_VIDEO) != 0;
    if ((flags & GX_AV_CONVERT) != 0) {
        run_av_convert_format();
    } else if (audio && video) {
        run_audio_video();
    } else if (audio) {
        run_only_audio();
    } else if (video) {
        run_only_video();
    }
    releaseHeldVideo();
    markThreadDone();
}

void GX_AVManager::cbFuncFullSignal(int a, int /*b*/, void* manager) {
    if (a <= 0 && manager != nullptr) {
        static_cast<GX_AVManager*>(manager)->requestStop();
    }
}

}  // namespace GX
