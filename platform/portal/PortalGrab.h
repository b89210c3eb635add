#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScreenGrabber.h"

class PipeWireStream;
class ScreenCastPortal;

// The screen of a Wayland desktop through its screen-cast portal and a PipeWire stream: one
// monitor, from which the rectangle is cut. The session is opened on the grabber thread
// (open()); frames are copied straight from the newest PipeWire buffer into the node that
// travels on. The desktop sends pictures only when the screen changes, so a grab without a new
// picture gives the last one again, stamped with the grab's time (the screen still shows it).
// When the desktop stops sharing, ended() turns true and errorText() says so.
//
// Thread contract: as ScreenGrabber; the restore-token callback runs on the grabber thread.
class PortalGrab : public ScreenGrabber {
public:
    struct Options {
        QString restoreToken;  // from the last session; empty: the desktop asks the user
        // Called with the token the desktop gave for the next session.
        std::function<void(const QString&)> onRestoreToken;
        int replyTimeoutMs = 5000;
        int dialogTimeoutMs = 120000;
        int firstFrameTimeoutMs = 10000;
    };
    // Why open() failed, for the owner's message.
    enum class Failure { None, Refused, Failed };

    PortalGrab(int x, int y, int width, int height, bool grabMouse, Options options);
    ~PortalGrab() override;

    PortalGrab(const PortalGrab&) = delete;
    PortalGrab& operator=(const PortalGrab&) = delete;

    bool open() override;
    GXMemNode* grabEx() override;
    void setNodeSource(NodeTake take, NodeGiveBack giveBack) override;
    // The desktop draws the cursor in (or not) for the whole session: a change applies to the
    // next session.
    void setGrabMouse(bool on) override { m_grabMouse.store(on); }
    bool grabMouse() const override { return m_grabMouse.load(); }
    bool isReady() const override { return m_ready.load(); }
    std::string errorText() const override;
    bool ended() const override { return m_ended.load(); }
    void interrupt() override;

    int x() const override { return m_x; }
    int y() const override { return m_y; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    int frameBytes() const override { return m_frameBytes; }
    Failure failure() const { return m_failure.load(); }
    // The whole monitor as the desktop last sent it (B, G, R, X; stride width × 4), for a picture
    // of the desktop; any thread. False before the first picture or after the end.
    bool copyMonitor(std::vector<std::uint8_t>* pixels, int* width, int* height) const;

private:
    void fail(Failure failure, const std::string& why);
    bool checkStillSharing();

    int m_x, m_y, m_width, m_height, m_frameBytes;
    std::atomic<bool> m_grabMouse;
    Options m_options;
    NodeTake m_take;
    NodeGiveBack m_giveBack;
    std::unique_ptr<ScreenCastPortal> m_portal;  // grabber thread; destroyed after it ended
    std::unique_ptr<PipeWireStream> m_stream;
    int m_offsetX = 0, m_offsetY = 0;  // the monitor's place on the desktop
    std::int64_t m_lastStampNs = 0;
    bool m_opened = false;

    std::atomic<bool> m_interrupt{false};
    std::atomic<bool> m_ready{true};  // until open() fails or the stream ends
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_streaming{false};  // m_stream is set for good (after open() succeeded)
    std::atomic<Failure> m_failure{Failure::None};
    mutable std::mutex m_errorLock;
    std::string m_error;  // guarded by m_errorLock
};
