#pragma once

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

// A thread-safe FIFO of non-null values. Cells come from blocks of 32 that the queue keeps for
// reuse until it is destroyed. Safe from any thread; head, peek and tail return cells that stay
// valid only while no other thread dequeues them.
typedef struct ts_queue_item {
    void* data;
    struct ts_queue_item* next;
} ts_queue_item;

typedef struct ts_queue_block ts_queue_block;

typedef struct ts_queue {
    ts_queue_item* head;
    ts_queue_item* tail;
    int count;
    pthread_mutex_t list_lock;  // guards head, tail and count
    ts_queue_item* free_items;
    ts_queue_block* blocks;
    pthread_mutex_t free_lock;  // guards free_items and blocks
} ts_queue;

ts_queue* ts_queue_create(void);
void ts_queue_init(ts_queue* q);
// Frees the queue, its locks and its cells; the values still queued are the caller's.
void ts_queue_destroy(ts_queue* q);

// 0 = queued, -1 = null queue, null value or no memory.
int ts_queue_enq_data(ts_queue* q, void* value);
// The first value, or null when the queue is empty.
void* ts_queue_deq_data(ts_queue* q);

ts_queue_item* ts_queue_item_new(ts_queue* q);
void ts_queue_item_free(ts_queue* q, ts_queue_item* item);
int ts_queue_enq(ts_queue* q, ts_queue_item* item);
ts_queue_item* ts_queue_deq(ts_queue* q);

ts_queue_item* ts_queue_head(ts_queue* q);
ts_queue_item* ts_queue_peek(ts_queue* q);
ts_queue_item* ts_queue_tail(ts_queue* q);
int ts_queue_count(ts_queue* q);
int ts_queue_is_empty(ts_queue* q);

#ifdef __cplusplus
}
#endif
