#pragma once

#include <QString>

// Where a recording goes: a file built from folder, name and extension, or an RTMP address with
// its stream key. Pure functions, safe from any thread.
namespace MovieTarget {

// folder + "/" + file name + format (format carries its dot, e.g. ".mp4").
QString fileTarget(const QString& folder, const QString& fileName, const QString& format);

// True when url starts with "rtmp://", in any letter case.
bool isRtmpUrl(const QString& url);

// url, a "/" unless it already ends with one, then key; an empty key leaves no trailing "/".
QString liveTarget(const QString& url, const QString& key);

}  // namespace MovieTarget
