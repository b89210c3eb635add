#pragma once

#include <QLockFile>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

// Named single-instance locks: lock files that stay held until the process ends. A lock left by
// a process that died is taken over. Safe from any thread.
class SingleInstanceLocks {
public:
    // Takes the lock "<name>.lock" in folder. False when another live holder has it, including
    // an earlier acquire of the same name in this process. The name is cut to 63 characters and
    // "/" becomes "_", so the lock file always lies in folder. An empty name names nothing that
    // another instance could hold: true, and no file is made.
    bool acquire(const QString& folder, const char* name);

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<QLockFile>> m_held;  // guarded by m_mutex
};
