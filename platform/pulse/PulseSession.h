#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <string>

// One connection to the sound server: a libpulse threaded mainloop and its context.
// Thread contract: every member except the constructor and the destructor is called with the
// mainloop locked (lock()/unlock()), from any thread but libpulse's own; callbacks that
// libpulse runs on its thread already hold the lock.
class PulseSession {
public:
    PulseSession();
    ~PulseSession();  // stops libpulse's thread before anything it uses is freed

    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;

    void lock();
    void unlock();

    // Connects without autospawning a server; false (and error()) after a failure or timeout.
    bool connect(int timeoutMs);
    // The default sink's sample rate and the name of its monitor source.
    bool queryDefaultSink(int timeoutMs, uint32_t* rate, std::string* monitor);
    // The default source's sample rate and name; false (and error()) when there is none or it is
    // only the monitor of a sink (a microphone list does not offer monitors).
    bool queryDefaultSource(int timeoutMs, uint32_t* rate, std::string* name);

    // Waits (mainloop locked) until done() is true or timeoutMs passes; true when done.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // Wakes waitUntil(); for libpulse callbacks.
    void signal();

    pa_context* context() const { return m_context; }

    // The answer of a default-device lookup (defined where it is filled in).
    struct DeviceQuery;
    const std::string& error() const { return m_error; }
    void setError(const std::string& text) { m_error = text; }

private:
    static void contextStateChanged(pa_context* context, void* self);
    static void timerExpired(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                             void* flag);
    bool waitForOperation(pa_operation* operation, const bool* answered, int timeoutMs,
                          const char* what);
    // The server's default sink or source (source true) and its description into *query;
    // false (and error()) without a connection, an answer, a default, or the device itself.
    bool lookUpDefault(bool source, int timeoutMs, DeviceQuery* query);

    pa_threaded_mainloop* m_mainloop;
    pa_context* m_context;
    bool m_running;
    std::string m_error;
};
