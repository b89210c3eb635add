#include "MemBlock/GXMemPool.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kGranule = 512;

// Capacity for a request: len rounded up to a multiple of 512, or 0 when that does not fit the
// node's int total.
int capacityFor(int len) {
    const long long rounded = (static_cast<long long>(len) + kGranule - 1) / kGranule * kGranule;
    return rounded > INT_MAX ? 0 : static_cast<int>(rounded);
}

void reportDoubleFree(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace

GXMemPool::GXMemPool() = default;

GXMemPool::~GXMemPool() {
    gx_clear();
}

GXMemNode* GXMemPool::gx_malloc(int len) {
    if (len <= 0) {
        return nullptr;
    }
    const int capacity = capacityFor(len);
    if (capacity == 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_lock);

    if (m_free.empty()) {
        char* data = static_cast<char*>(std::malloc(capacity));
        if (data == nullptr) {
            return nullptr;
        }
        GXMemNode* node = static_cast<GXMemNode*>(std::malloc(sizeof(GXMemNode)));
        if (node == nullptr) {
            std::free(data);
            return nullptr;
        }
        node->data = data;
        node->used = len;
        node->total = capacity;
        node->pool = this;
        node->captureNs = 0;
        return node;
    }

    // A request above the average is most likely served by the largest buffer; otherwise the
    // smallest one is taken so that big buffers stay for big requests.
    const auto chosen = m_freeAverage < len ? std::prev(m_free.end()) : m_free.begin();
    GXMemNode* node = *chosen;
    const int oldTotal = node->total;
    if (node->total < len) {
        // Grown while still idle: if realloc fails the node keeps its old buffer and stays in
        // the pool, and the caller gets null instead of a buffer smaller than it asked for.
        char* grown = static_cast<char*>(std::realloc(node->data, capacity));
        if (grown == nullptr) {
            return nullptr;
        }
        node->data = grown;
        node->total = capacity;
    }
    unlinkLocked(chosen);
    m_freeTotal -= static_cast<std::uint64_t>(oldTotal);
    updateAverageLocked();
    node->used = len;
    node->captureNs = 0;  // a recycled node must not carry its last capture's time
    return node;
}

void GXMemPool::gx_free(GXMemNode* node) {
    if (node == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);

    // An idle node can only sit among the idle nodes of the same total, so each case looks
    // through that run for the node before inserting it a second time.
    if (m_free.empty()) {
        insertLocked(m_free.end(), node);
    } else if (node->total >= m_free.back()->total) {
        if (runOfEqualTotalsHolds(std::prev(m_free.end()), false, node)) {
            reportDoubleFree("1.same node, can't double free enc\n");
            return;
        }
        insertLocked(m_free.end(), node);
    } else if (node->total <= m_free.front()->total) {
        if (runOfEqualTotalsHolds(m_free.begin(), true, node)) {
            reportDoubleFree("2.same node, can't double free enc\n");
            return;
        }
        insertLocked(m_free.begin(), node);
    } else {
        auto it = m_free.begin();
        for (; it != m_free.end() && (*it)->total <= node->total; ++it) {
            if (*it == node) {
                reportDoubleFree("3.same node, can't double free enc\n");
                return;
            }
        }
        insertLocked(it, node);
    }
    m_freeTotal += static_cast<std::uint64_t>(node->total);
    updateAverageLocked();
}

void GXMemPool::gx_clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (GXMemNode* node : m_free) {
        std::free(node->data);
        std::free(node);
    }
    m_free.clear();
    m_spareCells.clear();
    m_freeTotal = 0;
    m_freeAverage = 0;
}

void GXMemPool::gx_show(const char* title) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::fprintf(stderr, "-------------- GXMemory show : %s ----------\n", title ? title : "");
    int index = 0;
    for (const GXMemNode* node : m_free) {
        std::fprintf(stderr, "[%d] --> used: %d, total: %d\n", index++, node->used, node->total);
    }
    std::fprintf(stderr, "---------------------------------------\n\n");
}

std::vector<int> GXMemPool::idleTotals() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<int> totals;
    totals.reserve(m_free.size());
    for (const GXMemNode* node : m_free) {
        totals.push_back(node->total);
    }
    return totals;
}

std::uint64_t GXMemPool::freeTotal() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_freeTotal;
}

int GXMemPool::freeAverage() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_freeAverage;
}

void GXMemPool::unlinkLocked(FreeList::iterator where) {
    m_spareCells.splice(m_spareCells.begin(), m_free, where);
}

void GXMemPool::insertLocked(FreeList::iterator before, GXMemNode* node) {
    if (m_spareCells.empty()) {
        m_free.insert(before, node);  // allocates a list cell; only while the pool warms up
        return;
    }
    m_spareCells.front() = node;
    m_free.splice(before, m_spareCells, m_spareCells.begin());
}

bool GXMemPool::runOfEqualTotalsHolds(FreeList::iterator from, bool forward, GXMemNode* node) {
    const int total = node->total;
    for (auto it = from;;) {
        if ((*it)->total != total) {
            return false;
        }
        if (*it == node) {
            return true;
        }
        if (forward) {
            if (++it == m_free.end()) {
                return false;
            }
        } else {
            if (it == m_free.begin()) {
                return false;
            }
            --it;
        }
    }
}

void GXMemPool::updateAverageLocked() {
    if (m_free.empty()) {
        m_freeTotal = 0;
        m_freeAverage = 0;
        return;
    }
    m_freeAverage = static_cast<int>(m_freeTotal / m_free.size());
}
