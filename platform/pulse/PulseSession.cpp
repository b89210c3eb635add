/*
 * Wraps a libpulse threaded mainloop and its context so that a client thread can send asynchronous
 * requests to the sound server and block until the answer arrives or a time bound passes. The
 * constructor creates the mainloop and the context and starts libpulse's thread, and any failure
 * is kept in m_error. connect() and lookUpDefault() send requests whose callbacks fill in a
 * DeviceQuery and call signal(). waitUntil() then sleeps on the mainloop until its predicate holds
 * or a libpulse timer fires. A default-device lookup takes two requests, the server info for the
 * default name and then the device info for that name, both made with the mainloop locked.
 */
#include "PulseSession.h"

#include <cstring>

// A question about the default sink or the default source, answered on libpulse's thread.
struct PulseSession::DeviceQuery {
    // Each callback signals through this, so the thread blocked in waitUntil wakes and checks done
    // again.
    PulseSession* session;
    // Set only by the call that ends an operation; lookUpDefault resets it between its two
    // requests, which share one query.
    bool done;
    // Stays false when the device list ends without a single entry, for example when the name is
    // not known to the server.
    bool found;
    std::string sinkName;
    uint32_t rate;
    std::string monitor;   // the sink's monitor source
    std::string sourceName;
    bool isMonitor;        // the source is the monitor of a sink
};

namespace {

using DeviceQuery = PulseSession::DeviceQuery;

// Copies both default names whatever was asked; a null info leaves them empty, which lookUpDefault
// reports as no default.
void serverInfoReceived(pa_context*, const pa_server_info* info, void* data) {
    auto* query = static_cast<DeviceQuery*>(data);
    if (info && info->default_sink_name)
        query->sinkName = info->default_sink_name;
    if (info && info->default_source_name)
        query->sourceName = info->default_source_name;
    query->done = true;
    query->session->signal();
}

// libpulse calls this once per entry with eol 0 and then once more with eol nonzero; only that
// last call marks done, so found shows whether an entry came.
void sourceInfoReceived(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* query = static_cast<DeviceQuery*>(data);
    if (eol == 0 && info) {
        query->found = true;
        query->rate = info->sample_spec.rate;
        query->isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        return;  // the list still ends with an eol call
    }
    query->done = true;
    query->session->signal();
}

// Follows the same protocol as sourceInfoReceived: entries first, then one final eol call.
void sinkInfoReceived(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* query = static_cast<DeviceQuery*>(data);
    if (eol == 0 && info) {
        query->found = true;
        query->rate = info->sample_spec.rate;
        // Stored as empty when absent, so queryDefaultSink rejects a sink it could not record.
        query->monitor = info->monitor_source_name ? info->monitor_source_name : "";
        return;  // the list still ends with an eol call
    }
    query->done = true;
    query->session->signal();
}

}  // namespace

// Each failed step leaves m_running false and m_error set, so connect() and waitUntil() return
// false at once.
PulseSession::PulseSession()
    : m_mainloop(pa_threaded_mainloop_new()), m_context(nullptr), m_running(false) {
    if (!m_mainloop) {
        m_error = "cannot create the libpulse mainloop";
        return;
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "Kestrova Sonbridge");
    if (!m_context) {
        m_error = "cannot create a libpulse context";
        return;
    }
    pa_context_set_state_callback(m_context, contextStateChanged, this);
    m_running = pa_threaded_mainloop_start(m_mainloop) == 0;
    if (!m_running)
        m_error = "cannot start the libpulse thread";
}

// The state callback is removed under the lock so that libpulse's thread can no longer call
// signal() on this object while it is being torn down.
PulseSession::~PulseSession() {
    if (m_context) {
        lock();
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        unlock();
    }
    // Joins libpulse's thread; only then are the context and the mainloop freed.
    if (m_running)
        pa_threaded_mainloop_stop(m_mainloop);
    if (m_context)
        pa_context_unref(m_context);
    if (m_mainloop)
        pa_threaded_mainloop_free(m_mainloop);
}

void PulseSession::lock() {
    if (m_mainloop)
        pa_threaded_mainloop_lock(m_mainloop);
}

void PulseSession::unlock() {
    if (m_mainloop)
        pa_threaded_mainloop_unlock(m_mainloop);
}

// Wakes every thread blocked in pa_threaded_mainloop_wait; 0 means the caller does not wait for
// the waiter to accept.
void PulseSession::signal() {
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

// Only wakes the waiter; connect's predicate reads the new state itself.
void PulseSession::contextStateChanged(pa_context*, void* self) {
    static_cast<PulseSession*>(self)->signal();
}

// Runs on libpulse's thread with the lock held and frees its own event, so waitUntil must not free
// it a second time.
void PulseSession::timerExpired(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                                void* flag) {
    auto* expired = static_cast<std::pair<bool, PulseSession*>*>(flag);
    expired->first = true;
    api->time_free(event);
    expired->second->signal();
}

// pa_threaded_mainloop_wait drops the lock while it sleeps and takes it back afterwards, so every
// wake-up re-evaluates done(). For example, timeoutMs 3000 adds 3,000,000 µs to the current time.
bool PulseSession::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (!m_running)
        return false;
    // A libpulse timer ends the wait: pa_threaded_mainloop_wait has no timeout of its own.
    std::pair<bool, PulseSession*> expired(false, this);
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(timeoutMs) * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    pa_time_event* timer = api->time_new(api, &when, timerExpired, &expired);
    while (!done() && !expired.first)
        pa_threaded_mainloop_wait(m_mainloop);
    // Only an unfired timer is freed here, and it must be freed before return, because expired
    // lives on this stack frame.
    if (!expired.first)
        api->time_free(timer);
    // Checked once more, so a predicate that became true as the timer fired still counts as
    // success.
    return done();
}

bool PulseSession::connect(int timeoutMs) {
    if (!m_running)
        return false;
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_error = std::string("no sound server: ") + pa_strerror(pa_context_errno(m_context));
        return false;
    }
    auto settled = [this] {
        pa_context_state_t state = pa_context_get_state(m_context);
        // Any failed or terminated state also ends the wait, so a refused connection fails at once
        // instead of waiting for the timeout.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    if (!waitUntil(settled, timeoutMs)) {
        m_error = "no answer from the sound server";
        return false;
    }
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        m_error = std::string("no sound server: ") + pa_strerror(pa_context_errno(m_context));
        return false;
    }
    return true;
}

bool PulseSession::waitForOperation(pa_operation* operation, const bool* answered, int timeoutMs,
                                    const char* what) {
    // A null operation means the request could not be sent; the context's errno says why.
    if (!operation) {
        m_error = std::string("cannot ask the sound server for ") + what + ": " +
                  pa_strerror(pa_context_errno(m_context));
        return false;
    }
    bool finished = waitUntil(
        [operation, answered] {
            // The wait also ends when the operation stops running, in case no callback sets the
            // answered flag.
            return *answered || pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
        },
        timeoutMs);
    // Cancelling stops a late callback from writing into the query, which lives on the caller's
    // stack.
    if (!finished)
        pa_operation_cancel(operation);
    // The operation's reference is released in every case, once the wait has ended.
    pa_operation_unref(operation);
    if (!finished)
        m_error = std::string("no answer from the sound server about ") + what;
    return finished;
}

bool PulseSession::lookUpDefault(bool source, int timeoutMs, DeviceQuery* query) {
    const char* kind = source ? "source" : "sink";
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        m_error = "not connected to a sound server";
        return false;
    }
    const std::string its = std::string("its default ") + kind;
    if (!waitForOperation(pa_context_get_server_info(m_context, serverInfoReceived, query),
                          &query->done, timeoutMs, its.c_str()))
        return false;
    const std::string& name = source ? query->sourceName : query->sinkName;
    if (name.empty()) {
        m_error = std::string("the sound server has no default ") + kind;
        return false;
    }
    // Without this reset the second wait would end at once, because the server-info callback
    // already set done.
    query->done = false;
    pa_operation* info =
        source ? pa_context_get_source_info_by_name(m_context, name.c_str(), sourceInfoReceived,
                                                    query)
               : pa_context_get_sink_info_by_name(m_context, name.c_str(), sinkInfoReceived, query);
    const std::string the = std::string("the default ") + kind;
    if (!waitForOperation(info, &query->done, timeoutMs, the.c_str()))
        return false;
    if (!query->found) {
        m_error = the + " \"" + name + "\" does not exist";
        return false;
    }
    return true;
}

bool PulseSession::queryDefaultSink(int timeoutMs, uint32_t* rate, std::string* monitor) {
    // The values follow the field order: session, done, found, sinkName, rate, monitor,
    // sourceName, isMonitor.
    DeviceQuery query{this, false, false, {}, 0, {}, {}, false};
    if (!lookUpDefault(false, timeoutMs, &query))
        return false;
    if (query.monitor.empty()) {
        m_error = "the default sink \"" + query.sinkName + "\" has no monitor source";
        return false;
    }
    *rate = query.rate;
    *monitor = query.monitor;
    return true;
}

bool PulseSession::queryDefaultSource(int timeoutMs, uint32_t* rate, std::string* name) {
    DeviceQuery query{this, false, false, {}, 0, {}, {}, false};
    if (!lookUpDefault(true, timeoutMs, &query))
        return false;
    // With no microphone the server falls back to a sink's monitor: that is no microphone.
    if (query.isMonitor) {
        m_error = "no microphone: the default source \"" + query.sourceName +
                  "\" is the monitor of a sink";
        return false;
    }
    *rate = query.rate;
    *name = query.sourceName;
    return true;
}
