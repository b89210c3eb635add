/*
 * Keeps named QVariants in one map under a reader-writer lock: set takes it exclusively, get
 * shares it and copies the value out.
 */
#include "GlobalVarRegistry.h"

#include <mutex>

void GlobalVarRegistry::set(const char* name, const QVariant& value) {
    if (name == nullptr) {
        return;
    }
    // The key is converted before locking, so the conversion holds no other thread up.
    const QString key = QString::fromLatin1(name);
    std::unique_lock<std::shared_mutex> locker(m_lock);
    m_values.insert(key, value);
}

QVariant GlobalVarRegistry::get(const char* name) const {
    if (name == nullptr) {
        return QVariant();
    }
    const QString key = QString::fromLatin1(name);
    std::shared_lock<std::shared_mutex> locker(m_lock);
    return m_values.value(key);
}
