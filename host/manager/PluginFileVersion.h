#pragma once

#include <QString>

class QIODevice;

// The plug-in interface version a library file was built against, read from the file on disk
// (its dynamic symbol table), so the host can refuse a library before the loader maps it and runs
// its static initialisers. The file is untrusted: every header, offset and size is checked
// against the file's length before it is used, and reads are bounded.
struct PluginFileVersion {
    enum class Kind {
        Version,     // `version` holds the number the library exports
        NoVersion,   // a well-formed library that exports no interface version
        Unreadable,  // not a shared library this program can read: `problem` names why
    };
    Kind kind = Kind::Unreadable;
    int version = 0;
    QString problem;
};

// Reads the version from the library at path (opened read-only, closed before returning).
PluginFileVersion read_plugin_file_version(const QString& path);
// The same from an open, seekable device (a file, or bytes in memory in tests).
PluginFileVersion read_plugin_file_version(QIODevice& device);
