#pragma once

#include <QRect>
#include <QSet>
#include <QString>

// What the program leaves in its data folder ($XDG_DATA_HOME, here the test's), read afresh on
// every call while the program may be writing: a QSettings object in the test would serve the
// configuration file from its cache.

// Everything logged so far.
QString program_log(const QString& dataDir);

// A value of the configuration file as written there ("true", "@Rect(16 16 320 48)", ...),
// empty when absent.
QString stored_value(const QString& dataDir, const QString& group, const QString& key);

// A rectangle as QSettings writes one ("@Rect(x y w h)"); empty for anything else.
QRect stored_rect(const QString& value);

// The files mapped into a process (its /proc/<pid>/maps) with this file name, canonical paths.
QSet<QString> mapped_files(const QString& maps, const QString& fileName);
