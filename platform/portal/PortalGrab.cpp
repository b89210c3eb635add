#include "PortalGrab.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "MemBlock/GXMemPool.h"
#include "PipeWireStream.h"
#include "ScreenCastPortal.h"

namespace {
constexpr int kStreamAttempts = 3;
constexpr int kRetryPauseMs = 300;
}  // namespace

PortalGrab::PortalGrab(int x, int y, int width, int height, bool grabMouse, Options options)
    : m_x(x),
      m_y(y),
      m_width(width),
      m_height(height),
      m_frameBytes(width > 0 && height > 0 ? width * height * 4 : 0),
      m_grabMouse(grabMouse),
      m_options(std::move(options)) {
    if (m_frameBytes == 0)
        fail(Failure::Failed, "invalid capture size");
}

PortalGrab::~PortalGrab() {
    // The stream first: its thread must stop before the session it belongs to is closed.
    m_stream.reset();
    m_portal.reset();
}

void PortalGrab::interrupt() {
    // Seen by the portal's and the stream's waits on the grabber thread.
    m_interrupt.store(true);
}

bool PortalGrab::open() {
    if (m_opened)
        return isReady();
    m_opened = true;
    if (!isReady())
        return false;
    m_portal = std::make_unique<ScreenCastPortal>();
    ScreenCastPortal::Options options;
    options.giveUp = &m_interrupt;
    options.cursor = m_grabMouse.load();
    options.restoreToken = m_options.restoreToken;
    options.replyTimeoutMs = m_options.replyTimeoutMs;
    options.dialogTimeoutMs = m_options.dialogTimeoutMs;
    ScreenCastPortal::Stream stream;
    QString why;
    const ScreenCastPortal::Outcome outcome = m_portal->start(options, &stream, &why);
    if (outcome != ScreenCastPortal::Outcome::Started) {
        fail(outcome == ScreenCastPortal::Outcome::Refused ? Failure::Refused : Failure::Failed,
             why.toStdString());
        return false;
    }
    if (!stream.restoreToken.isEmpty() && m_options.onRestoreToken)
        m_options.onRestoreToken(stream.restoreToken);
    m_offsetX = stream.position.x();
    m_offsetY = stream.position.y();
    // A stream that fails before its first picture (the session manager not ready to link it
    // yet) is tried again on a new remote a few times.
    int fd = stream.fd;
    for (int attempt = 1;; ++attempt) {
        m_stream = std::make_unique<PipeWireStream>();
        std::string error;
        if (!m_stream->connect(fd, stream.node, &error)) {
            fail(Failure::Failed, error);
            return false;
        }
        if (m_stream->waitForFirstFrame(m_options.firstFrameTimeoutMs, m_interrupt)) {
            m_streaming.store(true);
            return true;
        }
        if (m_interrupt.load()) {
            fail(Failure::Failed, "the capture was stopped before the first picture");
            return false;
        }
        if (!m_stream->ended()) {
            fail(Failure::Failed, "the desktop sent no picture within " +
                                      std::to_string(m_options.firstFrameTimeoutMs / 1000) + " s");
            return false;
        }
        if (attempt == kStreamAttempts || m_portal->closedByDesktop()) {
            fail(Failure::Failed, m_stream->endReason());
            return false;
        }
        m_stream.reset();
        QThread::msleep(kRetryPauseMs);
        fd = m_portal->openPipeWireRemote(m_options.replyTimeoutMs, &why);
        if (fd < 0) {
            fail(Failure::Failed, why.toStdString());
            return false;
        }
    }
}

bool PortalGrab::checkStillSharing() {
    // The session's Closed signal is a queued call on this thread.
    QCoreApplication::sendPostedEvents();
    if (m_portal && m_portal->closedByDesktop()) {
        m_ended.store(true);
        fail(Failure::None, "the desktop stopped sharing the screen");
        return false;
    }
    if (m_stream && m_stream->ended()) {
        m_ended.store(true);
        fail(Failure::None, m_stream->endReason());
        return false;
    }
    return true;
}

GXMemNode* PortalGrab::grabEx() {
    if (!isReady() || !m_stream || !m_take || !checkStillSharing())
        return nullptr;
    GXMemNode* node = m_take(m_frameBytes);
    if (!node)
        return nullptr;
    std::int64_t arrivalNs = 0;
    bool fresh = false;
    if (!m_stream->copyNewest(reinterpret_cast<std::uint8_t*>(node->data), m_x - m_offsetX,
                              m_y - m_offsetY, m_width, m_height, &arrivalNs, &fresh)) {
        if (m_giveBack)
            m_giveBack(node);
        return nullptr;
    }
    // A new picture shows the screen as it was when it came; a repeated one shows it as it is
    // now (a change would have brought a new picture). Stamps never go backwards.
    std::int64_t stamp = fresh ? arrivalNs : gx_monotonic_ns();
    stamp = std::max(stamp, m_lastStampNs + 1);
    m_lastStampNs = stamp;
    node->used = m_frameBytes;
    node->captureNs = stamp;
    return node;
}

void PortalGrab::setNodeSource(NodeTake take, NodeGiveBack giveBack) {
    m_take = std::move(take);
    m_giveBack = std::move(giveBack);
}

std::string PortalGrab::errorText() const {
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_error;
}

bool PortalGrab::copyMonitor(std::vector<std::uint8_t>* pixels, int* width, int* height) const {
    if (!m_streaming.load() || m_ended.load())
        return false;
    return m_stream->copyWhole(pixels, width, height);
}

void PortalGrab::fail(Failure failure, const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(m_errorLock);
        m_error = why;
    }
    m_failure.store(failure);
    m_ready.store(false);
}
