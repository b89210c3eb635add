#include "GX_AVManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "GX_AVEncoder.h"

namespace GX {

std::atomic<bool> GX_AVManager::s_is_network_blocked{false};

namespace {

constexpr char kRtmpBusyText[] = "RTMP: AVManager is still running, please wait ...";
constexpr char kUnterminatedPathText[] = "@ init(...)  filename is not terminated";
constexpr char kRtmpPrefix[] = "rtmp://";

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

void giveBackNode(void* node) {
    giveBack(static_cast<GXMemNode*>(node));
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

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
// Sound whose capture time lies this far beyond the samples encoded so far went missing before
// the library (a source that stalled): the gap is filled with silence so that what follows
// keeps its place beside the pictures.
constexpr int64_t kAudioGapNs = 60 * 1000000;
// At most this much silence ends the sound at the stop (the sound server's and the mixer's
// latency; more would mean the sound had stopped long before).
constexpr int64_t kAudioTailBoundNs = 500 * 1000000;
// At a stop the sound thread still encodes what was queued before it (the mixer's blocks are
// refused from the stop on); a stop waits at most this long for the queue to run empty.
constexpr int kAudioDrainMs = 1000;

int64_t secondsToNs(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * 1e9));
}

}  // namespace

GX_AVManager::GX_AVManager() = default;

GX_AVManager::~GX_AVManager() {
    if (!m_finished && GX_Stop() == 0) {
        // The threads still use the encoder: wait for them rather than free what they hold.
        m_thread.join();
        if (m_encoder) {
            m_encoder->uninit();
        }
    }
    // The encoder may hold a picture of m_pictures, which goes before it otherwise.
    m_encoder.reset();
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
    const char* slow = std::getenv(kSlowVideoEnv);
    m_slowVideoMs = slow != nullptr ? std::max(0, std::atoi(slow)) : 0;
    const int channels = m_movieInfo.channels > 0 ? m_movieInfo.channels : 1;
    m_audioBuffer.assign(static_cast<size_t>(channels) * GX_AVEncoder::kAudioPieceBytesPerChannel,
                         0);
    try {
        const bool opened = m_encoder->init(&m_movieInfo);
        m_movieInfo.stream_target = nullptr;  // the caller's text; the encoder keeps a copy
        m_convert = opened ? m_encoder->newConverter() : nullptr;
        m_inputBytes = m_encoder->inputBytes();
        m_inputStride = m_encoder->inputStride();
        m_pictureWidth = m_encoder->pictureWidth();
        m_pictureHeight = m_encoder->pictureHeight();
        m_pictureBytes = m_encoder->pictureBytes();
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
    m_startNs = gx_monotonic_ns();
    m_lastOfferedSlot = -1;
    m_stopNs = 0;
    m_pausedNs = 0;
    m_pauseBeganNs = 0;
    m_audioQueue.queue()->gx_enter();
    m_videoQueue.queue()->gx_enter();
    {
        std::lock_guard<std::mutex> guard(m_stateMutex);
        m_threadDone = false;
    }
    m_thread = std::thread([this] { threadMain(); });
}

void GX_AVManager::GX_Pause() {
    if (!m_pause.exchange(true)) {
        m_pauseBeganNs = gx_monotonic_ns();
    }
}

void GX_AVManager::GX_Resume() {
    if (m_pause.exchange(false)) {
        // The time stamps leave the pause out: the pictures after it follow on at once.
        m_pausedNs += gx_monotonic_ns() - m_pauseBeganNs.exchange(0);
    }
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
    int64_t none = 0;
    m_stopNs.compare_exchange_strong(none, gx_monotonic_ns());
    m_stop = true;
    { std::lock_guard<std::mutex> guard(m_stateMutex); }
    m_stateCond.notify_all();
    // Sound captured before the stop is part of the recording: let the sound thread read its
    // queue empty first (not while paused: it reads nothing then).
    if (m_audioRunning && !m_pause) {
        const int64_t deadline = gx_monotonic_ns() + int64_t(kAudioDrainMs) * 1000000;
        while (m_audioRunning && m_audioQueue.queue()->fullValue() > 0 &&
               gx_monotonic_ns() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Wakes a consumer waiting for data and a producer waiting for room; both queues give
    // every node they hold back to its pool.
    m_audioQueue.gx_exit();
    m_videoQueue.gx_exit();
    // The threads end only once a connect returns; nothing is sent yet, so cut it short.
    if (m_connecting && m_encoder) {
        m_encoder->interrupt();
    }
}

int GX_AVManager::GX_Stop() {
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        requestStop();  // an encode thread cannot join itself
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

bool GX_AVManager::GX_writeVideo(GXMemNode* node) {
    if (node == nullptr) {
        return false;
    }
    ++m_counters.handedIn;
    if (node->used < 0) {
        giveBack(node);
        return false;
    }
    if (node->captureNs != 0 && m_encoder) {
        // A producer that delivers faster than the frame rate: a second frame for a slot is not
        // wanted (and would take the place of the next slot's frame in the queue).
        const int64_t slot = slotOf(node->captureNs);
        if (slot >= 0 && slot <= m_lastOfferedSlot) {
            ++m_counters.beyondRate;
            giveBack(node);
            return false;
        }
        m_lastOfferedSlot = slot;
    }
    // Only the encode thread takes from the queue: room seen here is still there below, and a
    // frame the queue would refuse is not converted first.
    if (m_videoQueue.queue()->emptyValue() <= 0) {
        ++m_counters.skippedBusy;
        giveBack(node);
        return false;
    }
    node = toPicture(node);
    const int result = m_videoQueue.queue()->enqueue(node, false);
    if (result != 0) {
        if (result == 1) {
            ++m_counters.skippedBusy;
        }
        giveBack(node);
        return false;
    }
    return true;
}

GXMemNode* GX_AVManager::toPicture(GXMemNode* node) {
    if (!m_convert || node->used != m_inputBytes) {
        return node;  // the encoder's own path takes it (and reports a wrong size)
    }
    GXMemNode* picture = m_pictures.gx_malloc(m_pictureBytes);
    if (picture == nullptr) {
        return node;
    }
    const int w = m_pictureWidth;
    const int h = m_pictureHeight;
    const int cw = (w + 1) / 2;
    auto* y = reinterpret_cast<uint8_t*>(picture->data);
    uint8_t* const planes[3] = {y, y + w * h, y + w * h + cw * ((h + 1) / 2)};
    const int strides[3] = {w, cw, cw};
    if (!m_convert->convert(reinterpret_cast<const uint8_t*>(node->data), m_inputStride, planes,
                            strides)) {
        giveBack(picture);
        return node;
    }
    picture->captureNs = node->captureNs;
    giveBack(node);
    return picture;
}

bool GX_AVManager::videoQueueHasRoom() {
    if (m_videoQueue.queue()->emptyValue() > 0) {
        return true;
    }
    ++m_counters.noRoom;
    return false;
}

bool GX_AVManager::GX_writeAudio(GXMemNode* node, bool block) {
    if (node == nullptr) {
        return false;
    }
    ++m_counters.audioBlocks;
    if (node->used < 0 || m_audioQueue.queue()->enqueue(node, block) != 0) {
        ++m_counters.audioLost;
        giveBack(node);
        return false;
    }
    return true;
}

int64_t GX_AVManager::videoSlot(int64_t captureNs, int64_t startNs, int64_t pausedNs,
                                int frameRate) {
    const int64_t sinceStart = captureNs - startNs - pausedNs;
    if (frameRate <= 0) {
        return sinceStart >= 0 ? 0 : -1;
    }
    // Frames are grabbed at slot times; one grabbed up to half an interval early still counts
    // for its slot.
    const int64_t slot = static_cast<int64_t>(
        std::llround(static_cast<double>(sinceStart) * frameRate / kNsPerSecond));
    return slot >= 0 ? slot : -1;
}

int64_t GX_AVManager::audioStartSample(int64_t captureNs, int64_t startNs, int sampleRate,
                                       double audioAhead) {
    const int64_t sinceStart = captureNs - startNs - secondsToNs(audioAhead);
    if (sinceStart <= 0 || sampleRate <= 0) {
        return 0;
    }
    return static_cast<int64_t>(
        std::llround(static_cast<double>(sinceStart) * sampleRate / kNsPerSecond));
}

int64_t GX_AVManager::slotOf(int64_t captureNs) const {
    // The user's audio delay moves the pictures later when the sound is to come first.
    const double ahead = m_audioAhead;
    const int64_t pictureNs = captureNs + (ahead > 0 ? secondsToNs(ahead) : 0);
    return videoSlot(pictureNs, m_startNs, m_pausedNs, m_encoder->frameRate());
}

bool GX_AVManager::encodeVideoNode(GXMemNode* taken) {
    NodeHold node(taken);
    const auto* data = reinterpret_cast<const unsigned char*>(node->data);
    const bool converted = node->pool == &m_pictures;
    if (node->captureNs == 0) {
        // No capture time (frames converted from a file): one slot after the other.
        if (converted) {
            m_encoder->writePictureAt(data, m_encoder->videoPts(), &giveBackNode,
                                      node.release());
        } else {
            m_encoder->writeVideoFrame(data, node->used);
        }
        ++m_counters.encoded;
        return true;
    }
    int64_t slot = slotOf(node->captureNs);
    const int64_t next = m_encoder->videoPts();
    if (slot >= 0 && slot == next - 1) {
        slot = next;  // grabbed a little early for its slot, the slot before is taken
    }
    if (slot < next) {
        ++m_counters.skippedLate;  // from before the start (or a pause), or out of order
        return false;
    }
    if (m_slowVideoMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_slowVideoMs));
    }
    // A picture is read where it is and goes back to its pool once the encoder lets it go.
    const bool written =
        converted ? m_encoder->writePictureAt(data, slot, &giveBackNode, node.release())
                  : m_encoder->writeVideoFrameAt(data, node->used, slot);
    if (!written) {
        return false;
    }
    ++m_counters.encoded;
    return true;
}

void GX_AVManager::reportOverload() {
    uint64_t busy = 0;
    if (m_counters.overloadDue(gx_monotonic_ns(), &busy)) {
        signalFull(GX_ENCODER_OVERLOADED, static_cast<int>(std::min<uint64_t>(busy, INT32_MAX)));
    }
}

void GX_AVManager::runVideo() {
    while (!m_stop) {
        if (m_pause) {
            waitWhilePaused();
            continue;
        }
        void* item = nullptr;
        const int result = m_videoQueue.queue()->dequeue(&item, true);
        NodeHold node(static_cast<GXMemNode*>(item));
        if (result == 2) {
            return;
        }
        if (node) {
            encodeVideoNode(node.release());
        }
        reportOverload();
    }
}

void GX_AVManager::holdLastPictureToStop() {
    // Stopped while paused: the movie ends where the pause began.
    const int64_t pauseBegan = m_pauseBeganNs;
    const int64_t endNs = pauseBegan != 0 ? pauseBegan : m_stopNs.load();
    if (endNs == 0 || m_counters.encoded == 0) {
        return;
    }
    const int64_t endSlot = slotOf(endNs);
    if (endSlot - 1 >= m_encoder->videoPts() && m_encoder->repeatPictureAt(endSlot - 1)) {
        ++m_counters.repeated;
    }
}

void GX_AVManager::runAudio() {
    const int n = static_cast<int>(m_audioBuffer.size());
    const int sampleRate = m_encoder->sampleRate();
    const int bytesPerSample = 2 * std::max(1, m_encoder->channels());
    bool anchored = false;
    int64_t anchorSample = 0;  // where the first sample went, in samples since the start
    int64_t anchorNs = 0;      // and when it was captured
    // Reads on after a stop until the stop empties the queue (requestStop), so the sound
    // queued before it is kept; a last partial frame is completed with silence.
    while (true) {
        if (m_pause && !m_stop) {
            waitWhilePaused();
            continue;
        }
        GXReadStamp first;
        int copied = 0;
        if (m_audioQueue.readnBytes(m_audioBuffer.data(), n, &first, &copied) != 0) {
            if (m_stop && anchored && copied > 0) {
                std::fill(m_audioBuffer.begin() + copied, m_audioBuffer.end(), 0);
                m_encoder->writeAudioFrame(m_audioBuffer.data(), n);
            }
            break;
        }
        if (first.captureNs != 0 && sampleRate > 0) {
            const int64_t firstNs =
                first.captureNs + int64_t(first.offset / bytesPerSample) * kNsPerSecond / sampleRate;
            const int64_t written = static_cast<int64_t>(m_encoder->audioTaken() / bytesPerSample);
            if (!anchored) {
                // The sound's timeline starts where its first sample was captured.
                const double ahead = m_audioAhead;
                anchorSample = audioStartSample(firstNs, m_startNs, sampleRate,
                                                ahead < 0 ? -ahead : 0.0);
                anchorNs = firstNs;
                m_encoder->setAudioStartSample(anchorSample);
                anchored = true;
            } else {
                // Sound lost before the library: silence in its place keeps the rest in step.
                const int64_t dueNs = anchorNs + written * kNsPerSecond / sampleRate;
                const int64_t pausedNs = m_pausedNs;
                if (firstNs - pausedNs - dueNs > kAudioGapNs) {
                    const int64_t gapSamples = (firstNs - pausedNs - dueNs) * sampleRate / kNsPerSecond;
                    m_encoder->writeSilence(gapSamples);
                }
            }
        }
        m_encoder->writeAudioFrame(m_audioBuffer.data(), n);
    }
    if (anchored) {
        // The sound still on its way (in the sound server and the mixer) when the stop came is
        // silence at the end, so the sound lasts until the stop as the pictures do.
        const int64_t pauseBegan = m_pauseBeganNs;
        const int64_t endNs = pauseBegan != 0 ? pauseBegan : m_stopNs.load();
        const int64_t written = static_cast<int64_t>(m_encoder->audioTaken() / bytesPerSample);
        const int64_t dueNs = anchorNs + written * kNsPerSecond / sampleRate;
        const int64_t missingNs = std::min(endNs - m_pausedNs - dueNs, kAudioTailBoundNs);
        if (endNs != 0 && missingNs > 0) {
            m_encoder->writeSilence(missingNs * sampleRate / kNsPerSecond);
        }
    }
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
    if ((flags & GX_AV_AUDIO) != 0) {
        m_audioRunning = true;
        m_audioThread = std::thread([this] {
            runAudio();
            m_audioRunning = false;
        });
    }
    if ((flags & GX_AV_VIDEO) != 0) {
        runVideo();
        holdLastPictureToStop();
    }
    if (m_audioThread.joinable()) {
        m_audioThread.join();
    }
    markThreadDone();
}

void GX_AVManager::cbFuncFullSignal(int a, int /*b*/, void* manager) {
    if (a <= 0 && manager != nullptr) {
        static_cast<GX_AVManager*>(manager)->requestStop();
    }
}

}  // namespace GX
