#pragma once

#include <QEventLoop>
#include <QMutex>
#include <cstdint>
#include <vector>

#include "BusHost.h"
#include "ICaptureBase.h"

// The real KSMixAudio.so from the runnable tree, loaded through get_plugin_object, with a
// recording bus and the test services filled in, and a data callback that collects what it
// delivers.
class LoadedMixer {
public:
    LoadedMixer();

    ICaptureBase* mixer() const { return m_mixer; }
    BusHost& host() { return m_host; }

    // Publishes the volume control's four settings as global variables.
    void publishVoice(bool mic, bool sys, int micValue, int sysValue);
    // capture_init, start, run the event loop until `samples` samples arrived (bounded), stop.
    // Returns what was delivered.
    std::vector<int16_t> record(size_t samples);

private:
    static bool onData(void* data, int len, void* self);

    ICaptureBase* m_mixer;
    BusHost m_host;
    QMutex m_mutex;
    std::vector<int16_t> m_samples;
    size_t m_wanted;
    QEventLoop* m_loop;
};
