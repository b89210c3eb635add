#pragma once

#include <QList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "MemBlock/GXNodeHandle.h"

class ICommon;
class IItem;
class QPainter;

// The scene's item list, the one frame the back item last handed over and the composition.
//
// Thread contract: addIItem/removeIItem/initMix come from the thread that delivers messages,
// setBack (composition) from the back item's grabber thread, takeBack/grab_image from the mixer
// thread. The item list is reachable only under m_itemsLock (shared for iteration, exclusive for
// change, so a reader never sees a half-changed list and a removed item is never used after
// removeIItem returns); the frame slot and the frame size only under m_slotLock. Lock order:
// slot before items.
class MixImages {
public:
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

    // Stores the frame size and gives the waiting frame back to its pool.
    void initMix(int width, int height);
    // Takes ownership of the frame, draws the shown overlays onto it in place and keeps it for
    // takeBack (a frame still waiting there goes back to its pool: nobody asked for two).
    void setBack(void* node);
    // Waits until `until` (CLOCK_MONOTONIC ns) for a frame handed over at or after requestedNs
    // and hands it out; one handed over earlier goes back to its pool. Null when none came in
    // time or wake() cut the wait short.
    GXNodeHandle takeBack(std::int64_t requestedNs, std::int64_t untilNs);
    // Ends a waiting takeBack (the mixer's stop).
    void wake();
    // Asks every taking-part item for its next picture: overlays in list order, then the back
    // item.
    void grab_image();
    // Gives the waiting frame back to its pool (the mixer's start, stop and end).
    void dropQueued();
    // 1 while a frame waits for takeBack, else 0.
    int queuedCount() const;
    // Gives one frame back: through the common services when set (so they account for it),
    // else to its own pool.
    void giveBack(GXMemNode* node);
    void giveBack(GXNodeHandle node) { giveBack(node.release()); }

    // Composes the overlays onto frame when one is shown. Called with m_slotLock held.
    void mixItems(GXMemNode* frame);
    static void drawItem(QPainter* painter, IItem* item);

private:
    static bool takesPart(IItem* item);
    // True when an item other than the back item takes part. Needs m_itemsLock.
    bool overlayShownLocked() const;
    void dropQueuedLocked();

    mutable std::shared_mutex m_itemsLock;
    QList<IItem*> m_items;  // position 0 is the back item

    mutable std::mutex m_slotLock;
    std::condition_variable m_arrived;  // with m_slotLock: a frame came or wake() was called
    GXNodeHandle m_back;                // the frame handed over last, not taken yet
    std::int64_t m_backArrivedNs = 0;   // when it was handed over (CLOCK_MONOTONIC)
    std::uint64_t m_wakes = 0;          // counts wake() calls
    int m_width = 0;
    int m_height = 0;

    std::atomic<ICommon*> m_common{nullptr};
};
