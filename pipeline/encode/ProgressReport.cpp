#include "ProgressReport.h"

namespace {

const int kNearlyFullPlaces = 2;

}  // namespace

QString ProgressReport::text(int capacity, int queued) {
    const bool nearlyFull = capacity > 0 && capacity - queued <= kNearlyFullPlaces;
    const QString format = nearlyFull ? QStringLiteral("(´´´;︵;```)[ %1 / %2 ]")
                                      : QStringLiteral("(*^ω^*)[ %1 / %2 ]");
    return format.arg(capacity).arg(queued);
}

bool ProgressReport::count() {
    int calls = m_calls.load();
    // Two library threads may count at once: exactly one of them sees the 50th call.
    for (;;) {
        const int next = calls + 1 >= kCallsPerText ? 0 : calls + 1;
        if (m_calls.compare_exchange_weak(calls, next))
            return next == 0;
    }
}
