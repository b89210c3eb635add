#include "MixVideo.h"

#include <QVariant>
#include <chrono>

#include "ICommon.h"
#include "IItem.h"
#include "ILog.h"
#include "MemBlock/GXMemPool.h"
#include "MixImages.h"
#include "GXAV.h"

namespace {
constexpr std::int64_t kNsPerSecond = 1000000000;
}  // namespace

MixVideo* MixVideo::m_inst = nullptr;

MixVideo::MixVideo() : MixVideo(MixImages::instance()) {}

MixVideo::MixVideo(MixImages& images) : m_images(images) {}

MixVideo::~MixVideo() {
    // The thread uses the callback's owner and the images: it ends before they may go.
    stop();
    if (m_inst == this)
        m_inst = nullptr;
}

MixVideo* MixVideo::mixvideo() {
    return m_inst;
}

void MixVideo::init() {
    // The services are filled by now: dropped frames go back through the common services.
    m_images.setCommon(m_common);
}

bool MixVideo::capture_init() {
    return true;
}

int MixVideo::recv_msg(const char* msg, void* payload) {
    if (!msg)
        return 0;
    if (qstrcmp(msg, "ADD_ITEM") == 0) {
        auto* item = static_cast<IItem*>(payload);
        if (!item)
            return true;
        send_msg("KSControlBar", "START_PREVIEW", nullptr);
        send_msg("TZGraphicsView", "ADD_ITEM", item);
        if (!item->isBackItem())
            send_msg("TZMain", "SHOW_NORMAL", nullptr);
        m_images.addIItem(item);
    } else if (qstrcmp(msg, "REMOVE_ITEM") == 0) {
        auto* item = static_cast<IItem*>(payload);
        if (!item)
            return true;
        send_msg("TZGraphicsView", "REMOVE_ITEM", item);
        m_images.removeIItem(item);
    } else if (qstrcmp(msg, "INIT_MIX") == 0) {
        const int* size = static_cast<const int*>(payload);
        if (size)
            m_images.initMix(size[0], size[1]);
    } else if (qstrcmp(msg, "SET_BACK") == 0) {
        m_images.setBack(payload);
    }
    return true;
}

void MixVideo::start(int*) {
    if (isRunning())
        return;
    m_stop.store(false);
    m_pause.store(false);
    m_grabbed.store(0);
    m_skippedBusy.store(0);
    m_skippedLate.store(0);
    m_started = true;
    QThread::start(QThread::InheritPriority);
}

void MixVideo::stop() {
    m_pause.store(false);
    m_stop.store(true);
    {
        // Taking the lock orders the flag change before a sleeper's predicate check.
        std::lock_guard<std::mutex> lock(m_sleepLock);
    }
    m_wake.notify_all();
    m_images.wake();
    if (QThread::currentThread() != this)
        wait();
    // A frame handed over but not taken would otherwise wait for the next capture's INIT_MIX.
    m_images.dropQueued();
    if (m_started) {
        m_started = false;
        publishCounts();
    }
}

void MixVideo::pause() {
    m_pause.store(true);
}

void MixVideo::resume() {
    m_pause.store(false);
}

std::int64_t MixVideo::tickNs(std::int64_t startNs, std::int64_t n, int fps) {
    return startNs + n * kNsPerSecond / fps;
}

void MixVideo::run() {
    if (!readFramesPerSecond())
        return;
    const int fps = m_fps.load();
    // A frame grabbed before the start (the capture's first picture) is not this recording's.
    m_images.dropQueued();
    std::int64_t startNs = gx_monotonic_ns();
    std::int64_t n = 0;
    while (!m_stop.load()) {
        if (m_pause.load()) {
            // Paused time has no ticks: the clock starts again at the resume.
            sleepUntilNs(gx_monotonic_ns() + kNsPerSecond / fps);
            startNs = gx_monotonic_ns();
            n = 0;
            continue;
        }
        sleepUntilNs(tickNs(startNs, n, fps));
        if (m_stop.load() || m_pause.load())
            continue;
        const std::int64_t now = gx_monotonic_ns();
        if (now >= tickNs(startNs, n + 1, fps)) {
            // The previous frame's grab or composition overran: the ticks whose time passed are
            // skipped, and this one is the latest that is due.
            const std::int64_t due = (now - startNs) * fps / kNsPerSecond;
            m_skippedLate.fetch_add(static_cast<int>(due - n));
            n = due;
        }
        ++n;
        if (!(m_roomCheck ? m_roomCheck() : GXAV_VideoQueueHasRoom())) {
            m_skippedBusy.fetch_add(1);
            continue;
        }
        if (grabAndDeliver(now + std::int64_t(kGrabWaitMs) * 1000000))
            m_grabbed.fetch_add(1);
        else if (!m_stop.load())
            m_skippedLate.fetch_add(1);
    }
}

bool MixVideo::grabAndDeliver(std::int64_t untilNs) {
    const std::int64_t requestedNs = gx_monotonic_ns();
    m_images.grab_image();
    GXNodeHandle frame = m_images.takeBack(requestedNs, untilNs);
    if (!frame)
        return false;
    send_msg("TZGraphicsView", "UPDATE_SCENE", nullptr);
    if (!m_dataCallback) {
        // Nobody to take it: back to its pool rather than lost.
        m_images.giveBack(std::move(frame));
        return true;
    }
    // The callback owns the node from here; its grab time travels in node->captureNs.
    GXMemNode* node = frame.release();
    m_dataCallback(node, node->used, m_callbackContext);
    return true;
}

void MixVideo::publishCounts() {
    if (!m_common)
        return;
    m_common->setGlobalVar(kGrabbedVar, m_grabbed.load());
    m_common->setGlobalVar(kSkippedBusyVar, m_skippedBusy.load());
    m_common->setGlobalVar(kSkippedLateVar, m_skippedLate.load());
    if (m_log)
        m_log->log_l("INFOR", __FILE__, "publishCounts", __LINE__,
                     "video frames grabbed %d, skipped: encoder busy %d, capture late %d",
                     m_grabbed.load(), m_skippedBusy.load(), m_skippedLate.load());
}

bool MixVideo::readFramesPerSecond() {
    const QVariant fps = m_common ? m_common->globalVar("SettingWidget/fps") : QVariant();
    if (fps.isNull()) {
        KS_LOG(m_log, "ERROR", "SettingWidget/fps is not set ...");
        return false;
    }
    // The settings panel offers 5 to 30; anything below 1 would divide the interval by zero.
    m_fps.store(qMax(1, fps.toInt()));
    return true;
}

void MixVideo::sleepUntilNs(std::int64_t ns) {
    // steady_clock is CLOCK_MONOTONIC: the deadline stays absolute, so oversleeping one tick
    // does not move the next.
    const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
    std::unique_lock<std::mutex> lock(m_sleepLock);
    m_wake.wait_until(lock, until, [this] { return m_stop.load(); });
}
