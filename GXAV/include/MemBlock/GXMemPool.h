#pragma once

#include <pthread.h>

class GXMemPool;

// A pool buffer. Ownership passes with every hand-off; the last holder gives the node back to
// node->pool.
struct GXMemNode {
    char* data;      // malloc'ed buffer
    int used;        // payload bytes, set by gx_malloc to the requested length
    int total;       // capacity of data, always a multiple of 512
    GXMemPool* pool; // the pool the node must go back to
};

// Recycles buffers by capacity. All operations lock the pool; any thread may call them.
class GXMemPool {
public:
    GXMemPool();
    virtual ~GXMemPool();

    GXMemNode* gx_malloc(int len);
    void gx_free(GXMemNode* node);
    void gx_clear();
    void gx_show(const char* title);

    // (Implementation details and test accessors are completed with the implementation.)
};
