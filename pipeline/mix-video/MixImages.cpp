#include "MixImages.h"

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>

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
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_width = width;
    m_height = height;
    dropQueuedLocked();
}

void MixImages::setBack(void* data) {
    auto* node = static_cast<GXMemNode*>(data);
    if (!node)
        return;
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(node);
    mixItems();
}

GXMemNode* MixImages::get_node() {
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (static_cast<int>(m_queue.size()) < kQueueDepth)
        return nullptr;
    GXMemNode* oldest = m_queue.front();
    m_queue.pop_front();
    return oldest;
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
    std::lock_guard<std::mutex> lock(m_queueLock);
    dropQueuedLocked();
}

int MixImages::queuedCount() const {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return static_cast<int>(m_queue.size());
}

void MixImages::mixItems() {
    if (m_queue.empty() || m_width <= 0 || m_height <= 0)
        return;
    GXMemNode* frame = m_queue.back();
    // A frame smaller than the announced size (a capture of another size still in flight) is
    // passed on as it is: painting it at the announced size would write past its buffer.
    const qint64 frameBytes = qint64(m_width) * m_height * kBytesPerPixel;
    if (!frame->data || frame->used < frameBytes)
        return;
    std::shared_lock<std::shared_mutex> itemsLock(m_itemsLock);
    if (m_items.size() < 2)
        return;
    QImage picture(reinterpret_cast<uchar*>(frame->data), m_width, m_height,
                   m_width * kBytesPerPixel, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int i = 1; i < m_items.size(); ++i)
        drawItem(&painter, m_items[i]);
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
    for (GXMemNode* node : m_queue)
        giveBack(node);
    m_queue.clear();
}
