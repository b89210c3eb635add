/*
 * Queues work on this object's thread through Qt's event loop.
 */
#include "OwnerThreadRelay.h"

void OwnerThreadRelay::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}
