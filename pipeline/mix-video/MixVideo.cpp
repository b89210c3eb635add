#include "MixVideo.h"

#include <QVariant>
#include <chrono>

#include "ICommon.h"
#include "IItem.h"
#include "ILog.h"
#include "MemBlock/GXMemPool.h"
#include "MixImages.h"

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
    if (QThread::currentThread() != this)
        wait();
    // Frames composed but not handed on would otherwise wait for the next capture's INIT_MIX.
    m_images.dropQueued();
}

void MixVideo::pause() {
    m_pause.store(true);
}

void MixVideo::resume() {
    m_pause.store(false);
}

void MixVideo::run() {
    if (!readFramesPerSecond())
        return;
    while (!m_stop.load()) {
        if (m_pause.load()) {
            sleepUnlessStopped(1000 / m_fps.load());
            continue;
        }
        if (deliverOne())
            continue;
        sleepUnlessStopped(kRequestSleepMs);
        if (m_stop.load())
            break;
        requestCycle();
    }
}

bool MixVideo::deliverOne() {
    GXMemNode* node = m_images.get_node();
    if (!node)
        return false;
    if (m_dataCallback) {
        m_dataCallback(node, node->used, m_callbackContext);
    } else {
        // Nobody to take it: back to its pool rather than lost.
        m_images.giveBack(node);
    }
    return true;
}

void MixVideo::requestCycle() {
    m_images.grab_image();
    send_msg("TZGraphicsView", "UPDATE_SCENE", nullptr);
}

bool MixVideo::readFramesPerSecond() {
    const QVariant fps = m_common ? m_common->globalVar("SettingWidget/fps") : QVariant();
    if (fps.isNull()) {
        KS_LOG(m_log, "ERROR", "SettingWidget/fps is not set ...");
        return false;
    }
    // The settings panel offers 5 to 30; anything below 1 would divide the pause by zero.
    m_fps.store(qMax(1, fps.toInt()));
    return true;
}

void MixVideo::sleepUnlessStopped(int ms) {
    std::unique_lock<std::mutex> lock(m_sleepLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}
