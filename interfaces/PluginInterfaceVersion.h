#pragma once

// The version of the plug-in interfaces (IBase and the classes derived from it, their slot
// order and the bus's payload types). Raised whenever a change makes a plug-in built against the
// old declarations unsafe to load: the host compares it with the number every plug-in library
// exports and refuses a library of another version before calling anything in it.
#define KS_INTERFACE_VERSION 1

// The exported symbol: a constant `int`, read by the host from the library file before the
// library is loaded, so no code of a refused library ever runs (not even its static initialisers).
#define KS_INTERFACE_VERSION_SYMBOL "kestrova_plugin_interface_version"
