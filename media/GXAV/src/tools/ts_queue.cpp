/*
 * Implements a C-callable FIFO as a singly linked list under list_lock, whose cells come from a
 * free list under free_lock. Cells are carved from 32-cell blocks chained on q->blocks. A freed
 * cell goes back on the free list, and blocks return to the heap only in ts_queue_destroy().
 * ts_queue_enq_data() and ts_queue_deq_data() pair cell allocation with linking, so callers of the
 * lower-level functions must hand each dequeued cell to ts_queue_item_free() themselves. No
 * function holds both locks at once.
 */
#include "ts_queue.h"

#include <cstdlib>

namespace {

// Cells per block: one malloc serves this many ts_queue_item_new() calls while the free list is
// empty.
constexpr int kItemsPerBlock = 32;

}  // namespace

// The cells live inside the block, so a single cell is never returned to the heap; only whole
// blocks are.
struct ts_queue_block {
    ts_queue_block* next;
    ts_queue_item items[kItemsPerBlock];
};

extern "C" {

ts_queue* ts_queue_create(void) {
    ts_queue* q = static_cast<ts_queue*>(std::malloc(sizeof(ts_queue)));
    if (q != nullptr) {
        // Null comes back when malloc fails, and each function here accepts a null queue without
        // touching memory.
        ts_queue_init(q);
    }
    return q;
}

void ts_queue_init(ts_queue* q) {
    if (q == nullptr) {
        return;
    }
    q->head = nullptr;
    q->tail = nullptr;
    q->count = 0;
    q->free_items = nullptr;
    q->blocks = nullptr;
    pthread_mutex_init(&q->list_lock, nullptr);
    pthread_mutex_init(&q->free_lock, nullptr);
}

void ts_queue_destroy(ts_queue* q) {
    if (q == nullptr) {
        return;
    }
    // Freeing the blocks frees every cell, queued or free, so cells still held by callers stop
    // being valid.
    for (ts_queue_block* block = q->blocks; block != nullptr;) {
        ts_queue_block* next = block->next;
        std::free(block);
        block = next;
    }
    pthread_mutex_destroy(&q->list_lock);
    pthread_mutex_destroy(&q->free_lock);
    std::free(q);
}

ts_queue_item* ts_queue_item_new(ts_queue* q) {
    if (q == nullptr) {
        return nullptr;
    }
    pthread_mutex_lock(&q->free_lock);
    // A cell from the free list is reused before any new block is allocated.
    ts_queue_item* item = q->free_items;
    if (item != nullptr) {
        q->free_items = item->next;
    } else {
        ts_queue_block* block = static_cast<ts_queue_block*>(std::malloc(sizeof(ts_queue_block)));
        if (block != nullptr) {
            // New blocks go at the front of the chain that ts_queue_destroy() walks.
            block->next = q->blocks;
            q->blocks = block;
            // The first cell is handed out, the other 31 wait in the free list.
            for (int i = 1; i < kItemsPerBlock; ++i) {
                // Cell 1 links to 2, and so on up to cell 31, which ends the free list.
                block->items[i].next = i + 1 < kItemsPerBlock ? &block->items[i + 1] : nullptr;
            }
            q->free_items = &block->items[1];
            item = &block->items[0];
        }
    }
    pthread_mutex_unlock(&q->free_lock);
    // Cleared outside free_lock, because once popped the cell is reachable by this caller alone.
    if (item != nullptr) {
        item->data = nullptr;
        item->next = nullptr;
    }
    return item;
}

void ts_queue_item_free(ts_queue* q, ts_queue_item* item) {
    if (q == nullptr || item == nullptr) {
        return;
    }
    pthread_mutex_lock(&q->free_lock);
    // Pushed at the front, so the next ts_queue_item_new() hands this same cell back first.
    item->next = q->free_items;
    q->free_items = item;
    pthread_mutex_unlock(&q->free_lock);
}

int ts_queue_enq(ts_queue* q, ts_queue_item* item) {
    if (q == nullptr || item == nullptr) {
        return -1;
    }
    // Cleared before linking so the new tail always ends the list, whatever the cell held before.
    item->next = nullptr;
    pthread_mutex_lock(&q->list_lock);
    if (q->tail == nullptr) {
        q->head = item;
    } else {
        q->tail->next = item;
    }
    q->tail = item;
    q->count += 1;
    pthread_mutex_unlock(&q->list_lock);
    return 0;
}

ts_queue_item* ts_queue_deq(ts_queue* q) {
    if (q == nullptr) {
        return nullptr;
    }
    pthread_mutex_lock(&q->list_lock);
    ts_queue_item* item = q->head;
    if (item != nullptr) {
        q->head = item->next;
        // Removing the last cell must clear tail too, or the next enqueue would link onto a cell
        // no longer queued.
        if (q->head == nullptr) {
            q->tail = nullptr;
        }
        q->count -= 1;
        item->next = nullptr;
    }
    pthread_mutex_unlock(&q->list_lock);
    return item;
}

int ts_queue_enq_data(ts_queue* q, void* value) {
    // Null is refused because ts_queue_deq_data() returns null for an empty queue, and the two
    // could not be told apart.
    if (q == nullptr || value == nullptr) {
        return -1;
    }
    ts_queue_item* item = ts_queue_item_new(q);
    if (item == nullptr) {
        return -1;
    }
    item->data = value;
    return ts_queue_enq(q, item);
}

void* ts_queue_deq_data(ts_queue* q) {
    ts_queue_item* item = ts_queue_deq(q);
    if (item == nullptr) {
        return nullptr;
    }
    void* value = item->data;
    // The value is read before the cell goes back on the free list, where another thread may reuse
    // it at once.
    ts_queue_item_free(q, item);
    return value;
}

ts_queue_item* ts_queue_head(ts_queue* q) {
    if (q == nullptr) {
        return nullptr;
    }
    pthread_mutex_lock(&q->list_lock);
    // Only the pointer is read under the lock; the cell may be dequeued and reused right after the
    // unlock.
    ts_queue_item* item = q->head;
    pthread_mutex_unlock(&q->list_lock);
    return item;
}

ts_queue_item* ts_queue_peek(ts_queue* q) {
    return ts_queue_head(q);
}

ts_queue_item* ts_queue_tail(ts_queue* q) {
    if (q == nullptr) {
        return nullptr;
    }
    pthread_mutex_lock(&q->list_lock);
    ts_queue_item* item = q->tail;
    pthread_mutex_unlock(&q->list_lock);
    return item;
}

int ts_queue_count(ts_queue* q) {
    if (q == nullptr) {
        return 0;
    }
    pthread_mutex_lock(&q->list_lock);
    // A snapshot taken under the lock; it may change as soon as the lock is released.
    const int count = q->count;
    pthread_mutex_unlock(&q->list_lock);
    return count;
}

int ts_queue_is_empty(ts_queue* q) {
    return ts_queue_count(q) == 0 ? 1 : 0;
}

}  // extern "C"
