#pragma once

#include <QVariant>

// Strict readers for values from the configuration store. An INI file gives every value back
// as text, and a hand-edited or damaged file can hold anything: a value that is not of the
// expected kind or outside the control's range is refused, so the control keeps its default
// instead of being clamped or set from garbage. Pure; any thread.
class StoredValue {
public:
    static bool toInt(const QVariant& value, int min, int max, int& result);
    // true/false (any case) or 1/0.
    static bool toBool(const QVariant& value, bool& result);
    static bool toDouble(const QVariant& value, double min, double max, double& result);
};
