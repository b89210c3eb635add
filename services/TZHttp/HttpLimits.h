#pragma once

#include <QtGlobal>

// Bounds that keep every request finite. A plain value, copied into each request object.
struct HttpLimits {
    // No byte moved for this long aborts a request (blocking or asynchronous).
    int idleTimeoutMs = 10000;
    // A blocking call returns after this long at the latest, even from a server that trickles.
    int blockingDeadlineMs = 60000;
    // A blocking reply longer than this is aborted: blocking replies are held in memory.
    qint64 maxBlockingBytes = qint64(64) * 1024 * 1024;

    // Defaults, with the idle time-out (and six times it as the deadline) taken from
    // $KESTROVA_HTTP_TIMEOUT_MS when that holds a positive number.
    static HttpLimits fromEnvironment();
};
