#pragma once

#include <QList>
#include <atomic>
#include <deque>
#include <mutex>
#include <shared_mutex>

class ICommon;
class IItem;
class QPainter;
struct GXMemNode;

// The scene's item list, the queue of composed frames and the composition itself.
//
// Thread contract: addIItem/removeIItem/initMix come from the thread that delivers messages,
// setBack (composition) from the back item's grabber thread, get_node/grab_image from the mixer
// thread. The item list is reachable only under m_itemsLock (shared for iteration, exclusive for
// change, so a reader never sees a half-changed list and a removed item is never used after
// removeIItem returns); the queue and the frame size only under m_queueLock. Lock order: queue
// before items.
class MixImages {
public:
    // Frames leave the queue only once this many are waiting.
    static constexpr int kQueueDepth = 3;
    // An item at this opacity or below is neither drawn nor asked for pictures.
    static constexpr double kMinOpacity = 0.9;

    MixImages() = default;
    ~MixImages();
    MixImages(const MixImages&) = delete;
    MixImages& operator=(const MixImages&) = delete;

    // The process-wide instance the plug-in uses.
    static MixImages& instance();

    // Where dropped frames go back (gx_free(node, 2)); without it, to the node's own pool.
    void setCommon(ICommon* common) { m_common.store(common); }

    void addIItem(IItem* item);
    // Removes every occurrence of item.
    void removeIItem(IItem* item);
    QList<IItem*> items() const;

    // Stores the frame size and gives every queued frame back to its pool.
    void initMix(int width, int height);
    // Takes ownership of the frame, queues it and draws the overlays onto it.
    void setBack(void* node);
    // The oldest frame once kQueueDepth are queued, else null. The caller owns it.
    GXMemNode* get_node();
    // Asks every taking-part item for its next picture: overlays in list order, then the back
    // item.
    void grab_image();
    // Gives every queued frame back to its pool (the mixer's stop and end).
    void dropQueued();
    int queuedCount() const;
    // Gives one frame back: through the common services when set, else to its own pool.
    void giveBack(GXMemNode* node);

    // Composes the newest queued frame. Called with m_queueLock held.
    void mixItems();
    static void drawItem(QPainter* painter, IItem* item);

private:
    static bool takesPart(IItem* item);
    void dropQueuedLocked();

    mutable std::shared_mutex m_itemsLock;
    QList<IItem*> m_items;  // position 0 is the back item

    mutable std::mutex m_queueLock;
    std::deque<GXMemNode*> m_queue;  // oldest first
    int m_width = 0;
    int m_height = 0;

    std::atomic<ICommon*> m_common{nullptr};
};
