#pragma once

#include <QString>

// Unpacking of plug-in archives into the plug-in folder.
//
// Every entry is checked before anything is written: a name that is absolute, that climbs out of
// the folder (".." in any form, "/" or "\" separated), a symbolic-link entry, more than
// kMaxEntries entries or more than kMaxTotalBytes declared in all refuse the whole archive. The
// entries are then unpacked into a hidden staging folder inside `folder` and moved into place
// only when every one of them was written whole (sizes and checksums as declared). A top-level
// folder that already exists in `folder` (an installed, possibly loaded plug-in) is not written
// over: it goes to "<name>_update", which the plug-in manager swaps in at the next start.
// An archive writes one plug-in's folder and nothing else: every entry must lie inside a single
// top-level folder, named `pluginFolder` when given (the store entry's plug-in), and that name may
// not end in "_update" (the staging twin of an installed plug-in). A top-level file or any other
// top-level folder refuses the archive. *installedFolder (when given) gets the folder's name.
// Returns whether at least one file was installed; on false nothing in `folder` changed and
// *why (when given) says what was refused.
// Safe from any thread (touches only the file system); callers run it on the GUI thread.
bool extractZip(const QString& archive, const QString& folder, QString* why = nullptr,
                const QString& pluginFolder = QString(), QString* installedFolder = nullptr);

namespace ZipLimits {
constexpr int kMaxEntries = 10000;
constexpr qint64 kMaxTotalBytes = 256LL * 1024 * 1024;
}  // namespace ZipLimits
