/*
 * Loads the sound library once per process and creates capture objects through its factory
 * functions. load() looks first in the lib folder beside the shared object that holds this code,
 * then on the default dlopen search path. It resolves the factory and error functions into an
 * Entry that call_once builds in a function-level static. The handle is never closed. create() and
 * createMicrophone() both go through createWith(), which turns a missing factory or a null result
 * into an error text.
 */
#include "SonbridgeLoader.h"

#include <dlfcn.h>

#include <mutex>

namespace {

const char kLibraryName[] = "libSonbridge.so";

struct Entry {
    CreateSonbridgeAudioFn create = nullptr;
    CreateSonbridgeAudioFn createMicrophone = nullptr;
    SonbridgeLastErrorFn lastError = nullptr;
    std::string error;
};

std::string libFolderBesidePlugin() {
    Dl_info info;
    // dladdr on a function of this module yields the file it was loaded from; "/x/plugins/p.so"
    // becomes "/x/plugins/../lib/".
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
        // dlerror() is read right after the failed dlopen, before any other dl call can replace
        // the message.
        const char* reason = dlerror();
        entry.error = std::string("cannot load ") + kLibraryName + ": " + (reason ? reason : "");
        return entry;
    }
    entry.create = reinterpret_cast<CreateSonbridgeAudioFn>(dlsym(handle, "CreateSonbridgeAudio"));
    entry.createMicrophone =
        reinterpret_cast<CreateSonbridgeAudioFn>(dlsym(handle, "CreateSonbridgeMicrophone"));
    entry.lastError = reinterpret_cast<SonbridgeLastErrorFn>(dlsym(handle, "SonbridgeLastError"));
    // Only a missing main factory is an error here; a missing microphone factory or error function
    // stays null and is reported per call.
    if (!entry.create)
        entry.error = std::string(kLibraryName) + " has no CreateSonbridgeAudio";
    return entry;
}

const Entry& loaded() {
    static std::once_flag once;
    static Entry entry;
    // Concurrent first callers wait until load() has finished, and every later call reuses the
    // same Entry.
    std::call_once(once, [] { entry = load(); });
    return entry;
}

ISonbridgeAudio* createWith(CreateSonbridgeAudioFn factory, const char* name, std::string* error) {
    const Entry& entry = loaded();
    if (!factory) {
        *error = entry.error.empty() ? std::string(kLibraryName) + " has no " + name : entry.error;
        return nullptr;
    }
    ISonbridgeAudio* audio = factory();
    if (!audio)
        *error = entry.lastError ? entry.lastError() : "the sound library failed";
    return audio;
}

}  // namespace

ISonbridgeAudio* SonbridgeLoader::create(std::string* error) {
    return createWith(loaded().create, "CreateSonbridgeAudio", error);
}

ISonbridgeAudio* SonbridgeLoader::createMicrophone(std::string* error) {
    return createWith(loaded().createMicrophone, "CreateSonbridgeMicrophone", error);
}
