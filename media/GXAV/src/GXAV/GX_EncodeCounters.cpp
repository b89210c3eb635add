/*
 * Reports encoder overload on the video encode thread: each period begins with a snapshot of the
 * busy and offered totals, and the differences at its end decide whether to report.
 */
#include "GX_EncodeCounters.h"

namespace GX {

bool GX_EncodeCounters::overloadDue(int64_t nowNs, uint64_t* busyInPeriod) {
    constexpr int64_t kPeriodNs = int64_t(kReportEverySeconds) * 1000000000;
    if (m_periodStartNs == 0) {
        m_periodStartNs = nowNs;
        m_busyAtStart = busy();
        m_framesAtStart = offered();
        return false;
    }
    // The first report comes one second in; later ones once per period.
    const bool firstReport = m_busyAtStart == 0 && busy() > 0;
    if (nowNs - m_periodStartNs < (firstReport ? kPeriodNs / kReportEverySeconds : kPeriodNs)) {
        return false;
    }
    const uint64_t skipped = busy() - m_busyAtStart;
    const uint64_t frames = offered() - m_framesAtStart;
    m_periodStartNs = nowNs;
    m_busyAtStart = busy();
    m_framesAtStart = offered();
    // With kOverloadShare 0.1, 100 frames with 9 skipped stay quiet and 10 skipped report; the
    // snapshot was already reset either way.
    if (frames == 0 || double(skipped) < kOverloadShare * double(frames)) {
        return false;
    }
    *busyInPeriod = skipped;
    return true;
}

}  // namespace GX
