#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <shared_mutex>

// The named values through which plug-ins publish their settings to each other.
// Safe from any thread: publishers and readers on several threads share one lock (a standard
// one, so that the thread sanitizer sees it).
class GlobalVarRegistry {
public:
    // A null name is ignored; the name is read as Latin-1 (ASCII in practice).
    void set(const char* name, const QVariant& value);
    // A copy of the stored value, or a null QVariant when the name was never set.
    QVariant get(const char* name) const;

private:
    mutable std::shared_mutex m_lock;
    QMap<QString, QVariant> m_values;  // guarded by m_lock
};
