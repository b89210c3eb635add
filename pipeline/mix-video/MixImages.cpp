#include "MixImages.h"

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <chrono>

#include "ICommon.h"
#include "IItem.h"
#include "MemBlock/GXMemPool.h"

namespace {
constexpr int kVideoKind = 2;
constexpr int kBytesPerPixel = 4;
}  // namespace

MixImages::~MixImages() {
    dropQueued();
}

MixImages& MixImages::instance() {
    static MixImages images;
    return images;
}

void MixImages::addIItem(IItem* item) {
    std::unique_lock<std::shared_mutex> lock(m_itemsLock);
    m_items.append(item);
}

void MixImages::removeIItem(IItem* item) {
    std::unique_lock<std::shared_mutex> lock(m_itemsLock);
    m_items.removeAll(item);
}

QList<IItem*> MixImages::items() const {
    std::shared_lock<std::shared_mutex> lock(m_itemsLock);
    return m_items;
}

void MixImages::initMix(int width, int height) {
    std::lock_guard<std::mutex> lock(m_slotLock);
    m_width = width;
    m_height = height;
    dropQueuedLocked();
}

void MixImages::setBack(void* data) {
    GXNodeHandle node(static_cast<GXMemNode*>(data));
    if (!node)
        return;
    {
        std::lock_guard<std::mutex> lock(m_slotLock);
        mixItems(node.get());
        dropQueuedLocked();
        m_back = std::move(node);
        m_backArrivedNs = gx_monotonic_ns();
    }
    m_arrived.notify_all();
}

GXNodeHandle MixImages::takeBack(std::int64_t requestedNs, std::int64_t untilNs) {
    std::unique_lock<std::mutex> lock(m_slotLock);
    const std::uint64_t wakes = m_wakes;
    const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(untilNs));
    for (;;) {
        // By when it was handed over, not by its grab time: a desktop that sends pictures by
        // itself (the portal) stamps them with their arrival, before the request.
        if (m_back && m_backArrivedNs >= requestedNs)
            return std::move(m_back);
        // A frame handed over before the request (for an earlier one that it came too late for)
        // would put the picture one frame behind for good.
        dropQueuedLocked();
        if (m_wakes != wakes)
            return GXNodeHandle();
        // steady_clock is CLOCK_MONOTONIC, the clock of the grab times.
        if (m_arrived.wait_until(lock, until) == std::cv_status::timeout && !m_back)
            return GXNodeHandle();
    }
}

void MixImages::wake() {
    {
        std::lock_guard<std::mutex> lock(m_slotLock);
        ++m_wakes;
    }
    m_arrived.notify_all();
}

void MixImages::grab_image() {
    std::shared_lock<std::shared_mutex> lock(m_itemsLock);
    if (m_items.isEmpty())
        return;
    for (int i = 1; i < m_items.size(); ++i) {
        if (takesPart(m_items[i]))
            m_items[i]->grab_image();
    }
    if (takesPart(m_items[0]))
        m_items[0]->grab_image();
}

void MixImages::dropQueued() {
    std::lock_guard<std::mutex> lock(m_slotLock);
    dropQueuedLocked();
}

int MixImages::queuedCount() const {
    std::lock_guard<std::mutex> lock(m_slotLock);
    return m_back ? 1 : 0;
}

void MixImages::mixItems(GXMemNode* frame) {
    if (!frame || m_width <= 0 || m_height <= 0)
        return;
    // A frame smaller than the announced size (a capture of another size still in flight) is
    // passed on as it is: painting it at the announced size would write past its buffer.
    const qint64 frameBytes = qint64(m_width) * m_height * kBytesPerPixel;
    if (!frame->data || frame->used < frameBytes)
        return;
    std::shared_lock<std::shared_mutex> itemsLock(m_itemsLock);
    // Without a shown overlay the frame is handed on untouched: no painter over 8 MB.
    if (!overlayShownLocked())
        return;
    QImage picture(reinterpret_cast<uchar*>(frame->data), m_width, m_height,
                   m_width * kBytesPerPixel, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int i = 1; i < m_items.size(); ++i)
        drawItem(&painter, m_items[i]);
}

bool MixImages::overlayShownLocked() const {
    for (int i = 1; i < m_items.size(); ++i) {
        if (takesPart(m_items[i]))
            return true;
    }
    return false;
}

void MixImages::drawItem(QPainter* painter, IItem* item) {
    if (!takesPart(item))
        return;
    const QRectF target = item->rectFromScene();
    QImage* image = item->image();
    if (!image || image->isNull())
        return;
    painter->drawImage(target, *image, QRectF(0, 0, image->width(), image->height()));
}

bool MixImages::takesPart(IItem* item) {
    QGraphicsItem* graphics = item ? item->item() : nullptr;
    return graphics && graphics->opacity() > kMinOpacity;
}

void MixImages::giveBack(GXMemNode* node) {
    if (!node)
        return;
    if (ICommon* common = m_common.load())
        common->gx_free(node, kVideoKind);
    else if (node->pool)
        node->pool->gx_free(node);
}

void MixImages::dropQueuedLocked() {
    if (m_back)
        giveBack(m_back.release());
}
