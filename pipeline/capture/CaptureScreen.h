#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "GrabX11.h"  // the grabber made when no factory is set
#include "ICaptureBase.h"
#include "ScreenGrabber.h"

// The screen grabber thread: grabs one frame after another into buffers from the node source
// and hands each to the data callback. It has no clock: the consumer sets the pace, through the
// wait before each grab (the screen item's frame gate, opened once per frame the mixer wants)
// or, without one, by how fast the callback returns.
//
// Data callback convention: m_dataCallback(node, node->used, m_callbackContext), where node is
// the GXMemNode* (passed as void*) holding one frame of width × height × 4 bytes. Ownership of
// the node passes to the callback. It returns true to go on, false to end the run. It must be
// installed before start().
//
// The grabber comes from the factory (an X11 grabber unless another is installed). Its open()
// runs first on the grabber thread; when it fails, or the grabber becomes unusable or its source
// ends while the loop runs, the end callback gets its error text on the grabber thread (not when
// stop() ended the run).
//
// run() is on the grabber thread only. capture_init(), setNodeSource(), start(), stop(),
// setGrabMouse() and destruction are called on the owner's thread; pause(), resume(), running()
// and stopRequested() are safe from any thread. stop() returns once the thread has ended, so a
// callback or a wait before the grab blocked in a gate must be released by someone else for
// stop() to finish.
class CaptureScreen : public QThread, public ICaptureBase {
    Q_OBJECT

public:
    CaptureScreen();
    ~CaptureScreen() override;

    void run() override;
    void init() override;
    using ICaptureBase::capture_init;
    // Replaces the grabber with one for the rectangle (stopping a running loop first, since the
    // loop uses the grabber). rate is kept for the owner; the pace comes from the callback.
    virtual int capture_init(int x, int y, int width, int height, int rate, bool grabMouse);

    using GrabberFactory = std::function<std::unique_ptr<ScreenGrabber>(
        int x, int y, int width, int height, bool grabMouse)>;
    // Used by the next capture_init; an empty factory restores the X11 grabber.
    void setGrabberFactory(GrabberFactory factory) { m_factory = std::move(factory); }
    // Called on the grabber thread when the loop ends because the grabber failed or its source
    // ended; set before start().
    std::function<void(const std::string& why)> m_onGrabberEnd;
    // Called on the grabber thread before each grab, so that a picture is read from the screen
    // only when it is wanted: it returns once one is, true to grab, false to end the run. Set
    // before start(); none = grab again as soon as the callback returns.
    std::function<bool()> m_beforeGrab;
    void start(int* error) override;
    void stop() override;
    void pause() override;
    void resume() override;

    // Takes effect with the next frame; ignored before capture_init.
    void setGrabMouse(bool on);
    // Where frames are put; passed on to every grabber this capture makes.
    void setNodeSource(ScreenGrabber::NodeTake take, ScreenGrabber::NodeGiveBack giveBack);

    // A capture run is in progress: set by start(), cleared by stop() and when the loop ends
    // by itself (callback returned false, no callback, grabber unusable).
    bool running() const { return m_running.load(); }
    // The loop has been told to end (by stop() or by itself) and will not start another grab.
    bool stopRequested() const { return m_stop.load(); }
    int rate() const { return m_rate; }
    // The grabber's error text, or why there is none; empty while grabbing works.
    std::string grabberError() const;
    ScreenGrabber* grabber() const { return m_grabber.get(); }

private:
    void endRun();
    // Ends the run because the grabber cannot go on, telling the owner unless stop() asked.
    void endRunForGrabber();
    // Sleeps up to ms milliseconds; stop() cuts it short, and so does resume() when
    // endOnResume is set.
    void sleepUnlessWoken(int ms, bool endOnResume);
    void wakeSleeper();

    GrabberFactory m_factory;
    std::unique_ptr<ScreenGrabber> m_grabber;
    int m_rate = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::atomic<bool> m_running{false};
    ScreenGrabber::NodeTake m_take;
    ScreenGrabber::NodeGiveBack m_giveBack;

    std::mutex m_sleepLock;  // pairs with m_wake; guards no data of its own
    std::condition_variable m_wake;
};
