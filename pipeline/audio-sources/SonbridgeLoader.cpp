#include "SonbridgeLoader.h"

#include <dlfcn.h>

#include <mutex>

namespace {

const char kLibraryName[] = "libSonbridge.so";

struct Entry {
    CreateSonbridgeAudioFn create = nullptr;
    SonbridgeLastErrorFn lastError = nullptr;
    std::string error;
};

std::string libFolderBesidePlugin() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&libFolderBesidePlugin), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash) + "/../lib/";
}

Entry load() {
    Entry entry;
    void* handle = nullptr;
    const std::string beside = libFolderBesidePlugin();
    if (!beside.empty())
        handle = dlopen((beside + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        entry.error = std::string("cannot load ") + kLibraryName + ": " + (reason ? reason : "");
        return entry;
    }
    entry.create = reinterpret_cast<CreateSonbridgeAudioFn>(dlsym(handle, "CreateSonbridgeAudio"));
    entry.lastError = reinterpret_cast<SonbridgeLastErrorFn>(dlsym(handle, "SonbridgeLastError"));
    if (!entry.create)
        entry.error = std::string(kLibraryName) + " has no CreateSonbridgeAudio";
    return entry;
}

}  // namespace

ISonbridgeAudio* SonbridgeLoader::create(std::string* error) {
    static std::once_flag once;
    static Entry entry;
    std::call_once(once, [] { entry = load(); });
    if (!entry.create) {
        *error = entry.error;
        return nullptr;
    }
    ISonbridgeAudio* audio = entry.create();
    if (!audio)
        *error = entry.lastError ? entry.lastError() : "the system-sound library failed";
    return audio;
}
