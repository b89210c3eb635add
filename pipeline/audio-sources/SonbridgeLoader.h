#pragma once

#include <string>

#include "Sonbridge.h"

// Finds the sound library (system sound and microphone) by name: first in the program's lib folder beside this plug-in
// ($ORIGIN/../lib), then on the system's search path. The library stays loaded for good.
// Thread contract: safe from any thread (the lookup runs once).
class SonbridgeLoader {
public:
    // A new capture object, or null with the reason in *error.
    static ISonbridgeAudio* create(std::string* error);
    // A new microphone capture object (the default source), or null with the reason in *error.
    static ISonbridgeAudio* createMicrophone(std::string* error);
};
