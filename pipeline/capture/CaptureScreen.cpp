#include "CaptureScreen.h"

#include <chrono>

#include "GrabX11.h"
#include "MemBlock/GXMemPool.h"

namespace {
constexpr int kPauseSleepMs = 1000;    // how often a paused loop looks at its flags
constexpr int kNoBufferSleepMs = 100;  // retry delay when the pool has no free frame
}  // namespace

CaptureScreen::CaptureScreen() = default;

CaptureScreen::~CaptureScreen() {
    // The thread uses the grabber: it must have ended before the grabber goes.
    stop();
    m_grabber.reset();
}

void CaptureScreen::init() {}

int CaptureScreen::capture_init(int x, int y, int width, int height, int rate, bool grabMouse) {
    if (isRunning())
        stop();
    m_running.store(false);
    m_rate = rate;
    m_grabber.reset();
    if (m_factory)
        m_grabber = m_factory(x, y, width, height, grabMouse);
    else
        m_grabber = std::make_unique<GrabX11>(x, y, width, height, grabMouse);
    m_grabber->setNodeSource(m_take, m_giveBack);
    return 0;
}

void CaptureScreen::start(int*) {
    m_stop.store(false);
    m_pause.store(false);
    m_running.store(true);
    QThread::start(QThread::InheritPriority);
}

void CaptureScreen::stop() {
    m_running.store(false);
    m_stop.store(true);
    if (m_grabber)
        m_grabber->interrupt();
    wakeSleeper();
    // Always join (also when the loop set stop itself and may still be on its way out), except
    // from the loop's own thread, e.g. a callback that stops its capture.
    if (QThread::currentThread() != this)
        wait();
}

void CaptureScreen::pause() {
    m_pause.store(true);
}

void CaptureScreen::resume() {
    m_pause.store(false);
    wakeSleeper();
}

void CaptureScreen::setGrabMouse(bool on) {
    if (m_grabber)
        m_grabber->setGrabMouse(on);
}

void CaptureScreen::setNodeSource(ScreenGrabber::NodeTake take,
                                  ScreenGrabber::NodeGiveBack giveBack) {
    m_take = std::move(take);
    m_giveBack = std::move(giveBack);
    if (m_grabber)
        m_grabber->setNodeSource(m_take, m_giveBack);
}

std::string CaptureScreen::grabberError() const {
    if (!m_grabber)
        return "capture_init has not been called";
    return m_grabber->errorText();
}

void CaptureScreen::run() {
    // A grabber that must wait for the desktop does so here, off the owner's thread.
    if (m_dataCallback && m_grabber && !m_grabber->open()) {
        endRunForGrabber();
        return;
    }
    for (;;) {
        if (m_stop.load())
            return;
        if (m_pause.load()) {
            sleepUnlessWoken(kPauseSleepMs, true);
            continue;
        }
        // Checked before grabbing, so that no frame is taken from the pool only to be dropped.
        if (!m_dataCallback || !m_grabber) {
            endRun();
            return;
        }
        if (!m_grabber->isReady() || m_grabber->ended()) {
            endRunForGrabber();
            return;
        }
        if (m_beforeGrab && (!m_beforeGrab() || m_stop.load())) {
            endRun();
            return;
        }
        GXMemNode* node = m_grabber->grabEx();
        if (!node) {
            if (!m_grabber->isReady() || m_grabber->ended())
                continue;  // ends the run above
            sleepUnlessWoken(kNoBufferSleepMs, false);
            continue;
        }
        if (!m_dataCallback(node, node->used, m_callbackContext)) {
            endRun();
            return;
        }
    }
}

void CaptureScreen::endRun() {
    m_running.store(false);
    m_stop.store(true);
}

void CaptureScreen::endRunForGrabber() {
    const bool asked = m_stop.load();
    endRun();
    if (!asked && m_onGrabberEnd && m_grabber)
        m_onGrabberEnd(m_grabber->errorText());
}

void CaptureScreen::sleepUnlessWoken(int ms, bool endOnResume) {
    std::unique_lock<std::mutex> lock(m_sleepLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this, endOnResume] {
        return m_stop.load() || (endOnResume && !m_pause.load());
    });
}

void CaptureScreen::wakeSleeper() {
    // Taking the lock orders the flag change before a sleeper's predicate check.
    { std::lock_guard<std::mutex> lock(m_sleepLock); }
    m_wake.notify_all();
}
