#pragma once

#include <QString>

// Whether a stream address can be published to: it begins with "rtmp://" (case-sensitive) and
// names something after it (more than 9 characters in all). Pure; any thread.
class RtmpAddress {
public:
    static bool isAcceptable(const QString& address);
};
