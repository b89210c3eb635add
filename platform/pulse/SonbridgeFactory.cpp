// The library's two entry points.

#include <string>

#include "SonbridgeAudio.h"

namespace {

thread_local std::string t_lastError;

}  // namespace

extern "C" ISonbridgeAudio* CreateSonbridgeAudio() {
    auto* audio = new SonbridgeAudio();
    if (audio->ready()) {
        t_lastError.clear();
        return audio;
    }
    t_lastError = audio->lastError();
    audio->destroy();
    return nullptr;
}

extern "C" const char* SonbridgeLastError() {
    return t_lastError.c_str();
}
