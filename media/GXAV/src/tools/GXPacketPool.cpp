#include "GXPacketPool.h"

template class GXPacketPool<0, 12>;
template class GXPacketPool<1, 5>;

namespace {

// Both queues exist and accept nodes from the moment the library is loaded.
struct TouchPacketPoolsAtLoad {
    TouchPacketPoolsAtLoad() {
        GXAudioPacketPool::instance();
        GXVideoPacketPool::instance();
    }
};
const TouchPacketPoolsAtLoad touchPacketPoolsAtLoad;

}  // namespace
