/*
 * Receives screen pictures from a PipeWire remote reached through a file descriptor, on a PipeWire
 * thread loop of its own, and keeps the newest usable one for copying from other threads.
 * connect() builds the loop, context, core, registry and stream and offers raw BGRx or BGRA video,
 * and onParamChanged then asks for mapped memory buffers of the negotiated size. onProcess swaps
 * the newest buffer into m_held under m_lock and gives the rest back, while copyNewest and
 * copyWhole read it under the same lock. Stream, core and registry failures go through end(),
 * which records the first reason and wakes waitForFirstFrame; disconnect(), also run by the
 * destructor, tears everything down.
 */
#include "PipeWireStream.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "MemBlock/GXMemPool.h"

// The hooks live in one heap object owned through m_hooks, so their addresses stay fixed while
// PipeWire holds them; disconnect removes the core and registry hooks before destroying their
// proxies.
struct PipeWireStream::Hooks {
    spa_hook core{};
    spa_hook registry{};
    spa_hook stream{};
};

namespace {

constexpr int kMaxSide = 16384;

// These trampolines turn PipeWire's void* user data back into the PipeWireStream passed as this to
// each add_listener call in connect.
void on_param_changed(void* self, uint32_t id, const spa_pod* param) {
    static_cast<PipeWireStream*>(self)->onParamChanged(id, param);
}
void on_process(void* self) {
    static_cast<PipeWireStream*>(self)->onProcess();
}
void on_remove_buffer(void* self, pw_buffer* buffer) {
    static_cast<PipeWireStream*>(self)->onRemoveBuffer(buffer);
}
void on_state_changed(void* self, pw_stream_state, pw_stream_state state, const char* error) {
    static_cast<PipeWireStream*>(self)->onStateChanged(state, error);
}
void on_global_remove(void* self, uint32_t id) {
    static_cast<PipeWireStream*>(self)->onGlobalRemoved(id);
}
void on_core_error(void* self, uint32_t id, int, int res, const char* message) {
    static_cast<PipeWireStream*>(self)->onCoreError(id, res, message);
}

// The events are zero-initialised first, so every callback not set here stays null.
pw_stream_events stream_events() {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = on_state_changed;
    events.param_changed = on_param_changed;
    events.remove_buffer = on_remove_buffer;
    events.process = on_process;
    return events;
}
const pw_stream_events kStreamEvents = stream_events();

pw_registry_events registry_events() {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global_remove = on_global_remove;
    return events;
}
const pw_registry_events kRegistryEvents = registry_events();

pw_core_events core_events() {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = on_core_error;
    return events;
}
const pw_core_events kCoreEvents = core_events();

// The formats we take: B, G, R, X or A in memory, any size, any rate.
const spa_pod* format_offer(spa_pod_builder* b) {
    // The first value of each choice is the preferred one: 1920x1080 at 30/1, within 1x1 to
    // 16384x16384 and 0/1 to 1000/1; in the format enum BGRx is the default, followed by the
    // choices BGRx and BGRA, both four bytes a pixel.
    const spa_rectangle size{1920, 1080}, minSize{1, 1}, maxSize{kMaxSide, kMaxSide};
    const spa_fraction rate{30, 1}, minRate{0, 1}, maxRate{1000, 1};
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
        SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
}

// The loop lock held for a scope.
class LoopLock {
public:
    // Calls on a running thread loop's objects must be made with its lock held; the destructor
    // unlocks on every return path of connect.
    explicit LoopLock(pw_thread_loop* loop) : m_loop(loop) { pw_thread_loop_lock(m_loop); }
    ~LoopLock() { pw_thread_loop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* m_loop;
};

}  // namespace

PipeWireStream::PipeWireStream() : m_hooks(std::make_unique<Hooks>()) {
    // Once per process, never undone: other parts of the process may use PipeWire too.
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
}

PipeWireStream::~PipeWireStream() {
    disconnect();
}

// With no loop there is nothing to tear down, so a second call, or one after connect failed to
// create the loop, returns at once.
void PipeWireStream::disconnect() {
    if (!m_loop)
        return;
    // Stopping the loop joins its thread: no callback runs after this.
    pw_thread_loop_stop(m_loop);
    if (m_stream) {
        {
            // Cleared under m_lock so that a copy on another thread sees null instead of a buffer
            // that is about to be freed.
            std::lock_guard<std::mutex> lock(m_lock);
            m_held = nullptr;  // the stream owns its buffers and frees them with itself
        }
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
    // Each pointer is checked because a failed connect leaves only the objects it reached; hooks
    // come off before their proxies are destroyed.
    if (m_registry) {
        spa_hook_remove(&m_hooks->registry);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
        m_registry = nullptr;
    }
    if (m_core) {
        spa_hook_remove(&m_hooks->core);
        pw_core_disconnect(m_core);
        m_core = nullptr;
    }
    if (m_context) {
        pw_context_destroy(m_context);
        m_context = nullptr;
    }
    pw_thread_loop_destroy(m_loop);
    m_loop = nullptr;
}

// On failure it returns false with why filled and leaves the partly built objects for disconnect
// to release. Up to the core's creation the fd is closed here; from pw_context_connect_fd on it is
// not.
bool PipeWireStream::connect(int fd, std::uint32_t node, std::string* why) {
    // Kept so that onGlobalRemoved can tell the screen's node from other globals.
    m_node = node;
    m_loop = pw_thread_loop_new("kestrova-cast", nullptr);
    if (!m_loop) {
        ::close(fd);
        *why = "PipeWire: no thread loop";
        return false;
    }
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    if (!m_context) {
        ::close(fd);
        *why = "PipeWire: no context";
        return false;
    }
    if (pw_thread_loop_start(m_loop) < 0) {
        ::close(fd);
        *why = "PipeWire: the loop thread did not start";
        return false;
    }
    // The loop thread runs from here on, so the rest of the setup happens under the loop lock.
    LoopLock lock(m_loop);
    m_core = pw_context_connect_fd(m_context, fd, nullptr, 0);  // owns fd from here on
    if (!m_core) {
        *why = std::string("PipeWire: the portal's remote refused the connection: ") +
               std::strerror(errno);
        return false;
    }
    pw_core_add_listener(m_core, &m_hooks->core, &kCoreEvents, this);
    m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
    if (m_registry)
        pw_registry_add_listener(m_registry, &m_hooks->registry, &kRegistryEvents, this);
    m_stream = pw_stream_new(m_core, "Kestrova screen",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!m_stream) {
        *why = "PipeWire: no stream";
        return false;
    }
    pw_stream_add_listener(m_stream, &m_hooks->stream, &kStreamEvents, this);
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[] = {format_offer(&builder)};
    // AUTOCONNECT links the stream to the given node; MAP_BUFFERS has PipeWire map MemFd buffers,
    // so datas[0].data is a readable pointer in onProcess and copyNewest.
    const int res = pw_stream_connect(
        m_stream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
    if (res < 0) {
        *why = std::string("PipeWire: cannot connect to the screen's node: ") +
               std::strerror(-res);
        return false;
    }
    return true;
}

void PipeWireStream::onParamChanged(std::uint32_t id, const spa_pod* param) {
    // Only a format being set matters; a null param is ignored.
    if (id != SPA_PARAM_Format || !param)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    {
        // The size is published under m_lock because copyNewest clips against it on another
        // thread.
        std::lock_guard<std::mutex> lock(m_lock);
        m_width = int(info.size.width);
        m_height = int(info.size.height);
    }
    // Pictures in memory we can read (MemFd mapped for us, or MemPtr), never DMA-BUF.
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // Both offered formats use four bytes a pixel, so 1920x1080 gives a stride of 7680 and a
    // buffer size of 8294400 bytes.
    const int stride = int(info.size.width) * 4;
    const spa_pod* params[] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
            SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * int(info.size.height)),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
            SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
            SPA_POD_Int(sizeof(spa_meta_header))))};
    pw_stream_update_params(m_stream, params, 2);
}

void PipeWireStream::onProcess() {
    // Only the newest picture matters: older ones go straight back.
    pw_buffer* newest = nullptr;
    // Each earlier buffer is queued back as soon as a newer one is dequeued, so after the loop
    // only the newest is left in hand.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream)) {
        if (newest)
            pw_stream_queue_buffer(m_stream, newest);
        newest = buffer;
    }
    if (!newest)
        return;
    const spa_buffer* b = newest->buffer;
    // A picture counts only with mapped data, a chunk of nonzero size and no corrupted flag;
    // otherwise it goes straight back and the held picture stays.
    const bool usable = b->n_datas > 0 && b->datas[0].data && b->datas[0].chunk &&
                        b->datas[0].chunk->size > 0 &&
                        !(b->datas[0].chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
    if (!usable) {
        pw_stream_queue_buffer(m_stream, newest);
        return;
    }
    pw_buffer* previous;
    {
        // The swap happens under m_lock, so a running copy finishes on the old buffer; that buffer
        // is queued back only after the lock is released, when no copy can reach it any more.
        std::lock_guard<std::mutex> lock(m_lock);
        previous = m_held;
        m_held = newest;
        m_heldNs = gx_monotonic_ns();
        // Reset so that the next copyNewest with fresh reports this picture as new.
        m_heldCopied = false;
    }
    if (previous)
        pw_stream_queue_buffer(m_stream, previous);
    // Only the first picture notifies; the waiter polls in 20 ms slices, so a notify sent without
    // m_lock and missed costs at most one slice.
    if (m_received.fetch_add(1) == 0)
        m_firstFrame.notify_all();
}

void PipeWireStream::onRemoveBuffer(pw_buffer* buffer) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A buffer that PipeWire removes must not stay held, or the next copy would read released
    // memory.
    if (m_held == buffer)
        m_held = nullptr;  // renegotiated: the next picture comes in a new buffer
}

void PipeWireStream::onStateChanged(int state, const char* error) {
    // An error always ends the stream; UNCONNECTED ends it only once a picture has arrived, so an
    // unconnected state before any picture does not.
    if (state == PW_STREAM_STATE_ERROR)
        end(std::string("the screen's stream failed: ") + (error ? error : "unknown error"));
    else if (state == PW_STREAM_STATE_UNCONNECTED && m_received.load() > 0)
        end("the screen's stream was disconnected");
}

void PipeWireStream::onGlobalRemoved(std::uint32_t id) {
    // Compared with the node id given to connect; the removal of any other global is ignored.
    if (id == m_node)
        end("the desktop removed the screen's stream");
}

void PipeWireStream::onCoreError(std::uint32_t id, int res, const char* message) {
    // Errors about the connection itself (id 0, the core) end the stream; others are the node's.
    if (id == PW_ID_CORE || res == -EPIPE)
        end(std::string("the PipeWire connection failed: ") + (message ? message : ""));
}

void PipeWireStream::end(const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the first reason is kept; later calls do not overwrite it.
        if (m_endReason.empty())
            m_endReason = why;
    }
    // Set after the reason is stored, and the waiter is woken so that it stops at once rather than
    // at its deadline.
    m_ended.store(true);
    m_firstFrame.notify_all();
}

// Returns true only if a picture arrived; a timeout, end() or giveUp give false. With timeoutMs
// 1000 the loop wakes about 50 times at most.
bool PipeWireStream::waitForFirstFrame(int timeoutMs, const std::atomic<bool>& giveUp) {
    std::unique_lock<std::mutex> lock(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Short slices, so that giveUp (set from another thread without this lock) is seen soon.
    while (m_received.load() == 0 && !m_ended.load() && !giveUp.load()) {
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        m_firstFrame.wait_for(lock, std::chrono::milliseconds(20));
    }
    // Checked once more after the loop, so a picture that came together with an end or giveUp
    // still gives true.
    return m_received.load() > 0;
}

// dst must hold width*height*4 bytes; arrivalNs gets the held picture's arrival time, and fresh,
// when given, says whether this picture had not yet been copied with fresh.
bool PipeWireStream::copyNewest(std::uint8_t* dst, int x, int y, int width, int height,
                                std::int64_t* arrivalNs, bool* fresh) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_held)
        return false;
    const spa_data& data = m_held->buffer->datas[0];
    // A chunk without a stride falls back to four bytes a pixel of the negotiated width.
    const int stride = data.chunk->stride > 0 ? data.chunk->stride : m_width * 4;
    const auto* picture = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
    const std::int64_t available = std::int64_t(data.chunk->size);
    // The part of the rectangle that lies on the picture; the rest stays black.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, m_width), bottom = std::min(y + height, m_height);
    // Example: x=-10, y=0, 100x50 on a 1920x1080 picture gives left 0 and right 90, so whole is
    // false, dst is zeroed and each row copies 360 bytes to dst byte offset (row*100+10)*4.
    const bool whole = left == x && top == y && right == x + width && bottom == y + height;
    if (!whole)
        std::memset(dst, 0, size_t(width) * size_t(height) * 4);
    // The left < right test also covers a rectangle wholly off the picture, which then leaves dst
    // all black.
    for (int row = top; row < bottom && left < right; ++row) {
        const std::int64_t from = std::int64_t(row) * stride + std::int64_t(left) * 4;
        const std::int64_t bytes = std::int64_t(right - left) * 4;
        // Both from and available are measured from the chunk's offset.
        if (from + bytes > available)
            break;  // a short chunk: the rest stays as it is
        std::memcpy(dst + (size_t(row - y) * size_t(width) + size_t(left - x)) * 4,
                    picture + from, size_t(bytes));
    }
    *arrivalNs = m_heldNs;
    // Only calls that pass fresh mark the picture as copied, so copyWhole never uses up its
    // freshness.
    if (fresh) {
        *fresh = !m_heldCopied;
        m_heldCopied = true;
    }
    return true;
}

bool PipeWireStream::copyWhole(std::vector<std::uint8_t>* pixels, int* width, int* height) {
    int w, h;
    {
        // The size is read under the lock, and the lock is released before copyNewest takes it
        // again, since std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_held)
            return false;
        w = m_width;
        h = m_height;
    }
    // A size change in between only crops or pads the copy; never out of bounds.
    pixels->resize(size_t(w) * size_t(h) * 4);
    std::int64_t arrivalNs = 0;
    *width = w;
    *height = h;
    // Returns false when the held picture was dropped between the two locks.
    return copyNewest(pixels->data(), 0, 0, w, h, &arrivalNs, nullptr);
}

std::string PipeWireStream::endReason() const {
    // Empty until end() has stored a reason.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_endReason;
}
