// The library's entry points.

#include <string>

#include "SonbridgeAudio.h"

namespace {

// Kept per thread, so SonbridgeLastError reports the calling thread's last create; the text lives
// until that thread's next create.
thread_local std::string t_lastError;

ISonbridgeAudio* create(SonbridgeAudio::Device device) {
    auto* audio = new SonbridgeAudio(device);
    if (audio->ready()) {
        t_lastError.clear();
        return audio;
    }
    // The text is copied before destroy(), because lastError() points into the object being
    // deleted.
    t_lastError = audio->lastError();
    audio->destroy();
    return nullptr;
}

}  // namespace

extern "C" ISonbridgeAudio* CreateSonbridgeAudio() {
    return create(SonbridgeAudio::Device::SinkMonitor);
}

extern "C" ISonbridgeAudio* CreateSonbridgeMicrophone() {
    return create(SonbridgeAudio::Device::DefaultSource);
}

extern "C" const char* SonbridgeLastError() {
    return t_lastError.c_str();
}
