#pragma once

#include <QString>

#include "LoadedServices.h"

class ICaptureBase;
class IBase;

// The real TZCommon, KSMixVideo and KSScreenItem from the runnable tree, loaded through
// get_plugin_object and wired the way the host wires them (see LoadedServices). The control
// bar is a stand-in that switches the preview on, as the real one does on "START_PREVIEW".
// Test thread only, except what the plug-ins' threads call (the bus, the services, the log).
class LoadedPipeline : public LoadedServices {
public:
    LoadedPipeline();

    bool loaded() const { return m_mixer && m_item; }

    ICaptureBase* mixer() const { return m_mixer; }
    IBase* item() const { return m_item; }

private:
    ICaptureBase* m_mixer = nullptr;
    IBase* m_item = nullptr;
};
