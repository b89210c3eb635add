/*
 * Turns process-time growth between calls into a load; the first call and an unchanged clock give
 * 0, so nothing divides by zero.
 */
#include "ProcessLoad.h"

#include <cmath>

double ProcessLoad::update(qint64 now, std::optional<qint64> processTime) {
    if (!processTime)
        return 0;
    double load = 0;
    if (m_hasSample && now != m_lastNow) {
        const double interval = double(now - m_lastNow);
        load = std::fabs((double(*processTime - m_lastProcess) * 100 + interval / 2) / interval);
    }
    m_hasSample = true;
    m_lastNow = now;
    m_lastProcess = *processTime;
    return load;
}
