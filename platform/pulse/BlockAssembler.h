#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

// Gathers the pieces a record stream hands out into blocks of one fixed size.
//
// The server hands out whatever its memory blocks hold at the moment: a few bytes, a few
// kilobytes. Passed on one by one, each piece costs the consumer a queue slot, and a bounded
// queue of small pieces overflows while its reader is busy for a few milliseconds, losing sound
// and shifting all later sound earlier against the picture. Whole blocks of the wished duration
// keep one slot worth one block.
// Not thread-safe: one owner (the stream's callback under the mainloop lock).
class BlockAssembler {
public:
    // bytes: the block size, a whole number of sample frames; 0 passes every piece on as it is.
    void reset(std::size_t bytes) {
        m_blockBytes = bytes;
        m_fill = 0;
        m_buffer.assign(bytes, 0);
    }

    std::size_t blockBytes() const { return m_blockBytes; }
    // Bytes waiting for the rest of their block.
    std::size_t pending() const { return m_fill; }

    // Appends data and calls deliver(char* block, std::size_t bytes) for every block completed,
    // in order; the block is writable during the call only.
    template <typename Deliver>
    void append(const void* data, std::size_t bytes, Deliver&& deliver) {
        const char* in = static_cast<const char*>(data);
        if (m_blockBytes == 0) {
            if (m_buffer.size() < bytes)
                m_buffer.resize(bytes);
            std::memcpy(m_buffer.data(), in, bytes);
            deliver(m_buffer.data(), bytes);
            return;
        }
        while (bytes > 0) {
            const std::size_t take = std::min(bytes, m_blockBytes - m_fill);
            std::memcpy(m_buffer.data() + m_fill, in, take);
            m_fill += take;
            in += take;
            bytes -= take;
            if (m_fill == m_blockBytes) {
                m_fill = 0;
                deliver(m_buffer.data(), m_blockBytes);
            }
        }
    }

private:
    std::size_t m_blockBytes = 0;
    std::size_t m_fill = 0;
    std::vector<char> m_buffer;
};
