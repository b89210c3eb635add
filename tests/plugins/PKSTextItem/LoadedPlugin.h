#pragma once

#include "BusHost.h"
#include "IItem.h"
#include "IPlugin.h"
#include "MemoryConfig.h"

// The watermark plug-in loaded from its built file the way the host loads it, with a recording
// bus and an in-memory configuration filled in on the IPlugin side, as the host does. The object
// is a process-wide singleton, so every test shares it: tests leave it hidden.
// Test thread only.
struct LoadedPlugin {
    static LoadedPlugin& get();

    IBase* object = nullptr;
    IPlugin* plugin = nullptr;
    IItem* item = nullptr;
    BusHost bus;
    MemoryConfig config;
    QList<void*> payloads;  // what reached "KSMixVideo" and "TZGraphicsView", in order
};
