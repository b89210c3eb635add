#pragma once

#include <QString>
#include <QStringList>

// One run of a helper tool (xdotool, the screen grabber) on an X display, bounded: a tool that
// has not ended within limitMs is killed by its PID. Returns its standard output; *ok tells
// whether it ended with status 0, *error (on failure) what it said.
// Test thread only.
QString runTool(const QString& program, const QStringList& arguments, const QString& display,
                int limitMs, bool* ok = nullptr, QString* error = nullptr);
