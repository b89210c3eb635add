/*
 * Creates one QLockFile per accepted name and keeps it in a mutex-guarded list, so the lock stays
 * held for the life of this object.
 */
#include "SingleInstanceLocks.h"

#include <QDir>

namespace {
constexpr int kMaxNameChars = 63;
}

bool SingleInstanceLocks::acquire(const QString& folder, const char* name) {
    QString safeName = QString::fromUtf8(name == nullptr ? "" : name).left(kMaxNameChars);
    safeName.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (safeName.isEmpty()) {
        return true;
    }
    auto lock =
        std::make_unique<QLockFile>(QDir(folder).filePath(safeName + QStringLiteral(".lock")));
    // Only a dead holder makes a lock stale; a long-running instance never does.
    lock->setStaleLockTime(0);
    // A wait of 0 makes tryLock return at once instead of waiting for the holder.
    if (!lock->tryLock(0)) {
        return false;
    }
    std::lock_guard<std::mutex> locker(m_mutex);
    m_held.push_back(std::move(lock));
    return true;
}
