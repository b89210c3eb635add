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
    // A download to a file ends after this long at the latest, and is refused when fewer than
    // minBytesPerSecond arrived on average over a window of rateWindowMs (a server that
    // trickles a byte now and then keeps the idle time-out from ever firing).
    int downloadDeadlineMs = 30 * 60 * 1000;
    qint64 minBytesPerSecond = 1024;
    int rateWindowMs = 20000;

    // Defaults, with the idle time-out (and six times it as the deadline) taken from
    // $KESTROVA_HTTP_TIMEOUT_MS and the rate window from $KESTROVA_DOWNLOAD_RATE_WINDOW_MS when
    // they hold a positive number.
    static HttpLimits fromEnvironment();
};
