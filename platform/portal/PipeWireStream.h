#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pw_buffer;
struct pw_context;
struct pw_core;
struct pw_registry;
struct pw_stream;
struct pw_thread_loop;
struct spa_hook;

// Receives one screen-cast node of a PipeWire remote (the file descriptor the portal opened) as
// B, G, R, X or B, G, R, A pictures in shared memory (MemFd or MemPtr), following size changes.
// The newest buffer is held back from the stream (the older one returned) until a newer one
// comes, so the grabber copies a picture straight out of PipeWire's memory and can copy the same
// picture again while the desktop sends nothing (it sends only when the screen changes).
//
// Thread contract: connect() and destruction on the owner's thread; the stream's callbacks on
// PipeWire's loop thread; copyNewest(), waitForFirstFrame(), ended() and endReason() from any
// thread (the held buffer and the size under m_lock).
class PipeWireStream {
public:
    PipeWireStream();
    ~PipeWireStream();

    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // Takes ownership of fd (also on failure) and starts receiving node. False, with why, when
    // the remote could not be used.
    bool connect(int fd, std::uint32_t node, std::string* why);
    // Waits until a first picture came, the stream ended, stop() says so or timeoutMs passed.
    bool waitForFirstFrame(int timeoutMs, const std::atomic<bool>& giveUp);
    // Copies the rectangle (x, y, width, height) of the newest picture into dst (stride
    // width × 4), black where it lies beyond the picture. Sets arrivalNs to when that picture
    // came and fresh to whether it came after the previous copy (a copy with fresh null leaves
    // that unchanged). False while there is no picture.
    bool copyNewest(std::uint8_t* dst, int x, int y, int width, int height,
                    std::int64_t* arrivalNs, bool* fresh);
    // The whole newest picture (stride width × 4); false while there is none.
    bool copyWhole(std::vector<std::uint8_t>* pixels, int* width, int* height);

    bool ended() const { return m_ended.load(); }
    std::string endReason() const;

    // PipeWire's callbacks (C linkage through the event tables in the .cpp).
    void onParamChanged(std::uint32_t id, const struct spa_pod* param);
    void onProcess();
    void onRemoveBuffer(pw_buffer* buffer);
    void onStateChanged(int state, const char* error);
    void onGlobalRemoved(std::uint32_t id);
    void onCoreError(std::uint32_t id, int res, const char* message);

private:
    void end(const std::string& why);
    void disconnect();

    struct Hooks;
    std::unique_ptr<Hooks> m_hooks;  // spa_hooks; must not move while registered
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_registry* m_registry = nullptr;
    pw_stream* m_stream = nullptr;
    std::uint32_t m_node = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_firstFrame;
    pw_buffer* m_held = nullptr;  // the newest picture; under m_lock
    std::int64_t m_heldNs = 0;    // when it came; under m_lock
    bool m_heldCopied = false;    // under m_lock
    int m_width = 0, m_height = 0;  // negotiated size; under m_lock
    std::string m_endReason;        // under m_lock
    std::atomic<bool> m_ended{false};
    std::atomic<std::uint64_t> m_received{0};
};
