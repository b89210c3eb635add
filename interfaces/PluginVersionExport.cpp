// Compiled into every plug-in library by the build's helpers (kestrova_export_interface_version
// in cmake/Kestrova.cmake): the interface version the library was built against, beside its
// factory. KS_INTERFACE_VERSION_BUILT may be set by the build to make a library of another
// version (the host's tests do).
#include "PluginInterfaceVersion.h"

#ifndef KS_INTERFACE_VERSION_BUILT
#define KS_INTERFACE_VERSION_BUILT KS_INTERFACE_VERSION
#endif

extern "C" __attribute__((visibility("default"), used)) const int
    kestrova_plugin_interface_version = KS_INTERFACE_VERSION_BUILT;
