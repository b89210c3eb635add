#pragma once

#include <QString>

// Folder helpers. They keep no state, so any thread may call them; two threads working on the
// same tree at once get the file system's usual races, nothing worse.
namespace DirTools {

// Creates every missing folder along a "/"-separated path; false at the first one that cannot be
// made (for instance because a regular file is in the way).
bool makeDirs(const QString& path);

// Deletes a folder and everything in it. Symbolic links are removed, never followed, so nothing
// outside the folder is touched. A missing folder counts as deleted.
bool deleteDir(const QString& path);

// Best-effort removal of a folder's readable and writable contents; the folder itself stays.
// Returns whether the folder existed.
bool removeDir(const QString& path);

// Copies (move == false) or moves (move == true) the non-hidden entries of from into to, creating
// to when needed; files of the same name in to are replaced. Links are carried over as links.
bool moveDir(const QString& from, const QString& to, bool move);

}  // namespace DirTools
