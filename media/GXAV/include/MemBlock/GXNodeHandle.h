#pragma once

#include <memory>

#include "MemBlock/GXMemPool.h"

// An owning handle on a pool node: the node goes back to the pool it names when the handle is
// dropped, so a node handed from stage to stage (std::move) is never lost nor given back twice.
// release() hands it to code that still takes raw nodes (the plug-in interfaces).
struct GXNodeReturn {
    void operator()(GXMemNode* node) const noexcept {
        if (node && node->pool)
            node->pool->gx_free(node);
    }
};
using GXNodeHandle = std::unique_ptr<GXMemNode, GXNodeReturn>;
