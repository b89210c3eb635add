/*
 * Tests that ReadWriteLock lets readers share and keeps writers exclusive, probing each state from
 * another thread.
 */
#include <gtest/gtest.h>

#include <future>

#include "ReadWriteLock.h"

namespace {

// Runs the attempt on a fresh thread, so it competes with the lock held by the test thread; a
// taken lock is released there, leaving the state as before.
bool fromOtherThread(bool (ReadWriteLock::*attempt)(), ReadWriteLock& lock) {
    return std::async(std::launch::async,
                      [&] {
                          const bool taken = (lock.*attempt)();
                          if (taken) {
                              lock.unlock();
                          }
                          return taken;
                      })
        .get();
}

TEST(ReadWriteLock, ReadersShareAndWritersExclude) {
    ReadWriteLock lock;
    ASSERT_TRUE(lock.readLock());
    EXPECT_TRUE(fromOtherThread(&ReadWriteLock::tryReadLock, lock));
    EXPECT_FALSE(fromOtherThread(&ReadWriteLock::tryWriteLock, lock));
    ASSERT_TRUE(lock.unlock());

    ASSERT_TRUE(lock.writeLock());
    EXPECT_FALSE(fromOtherThread(&ReadWriteLock::tryReadLock, lock));
    EXPECT_FALSE(fromOtherThread(&ReadWriteLock::tryWriteLock, lock));
    ASSERT_TRUE(lock.unlock());
    // After unlock a writer can take the lock again.
    EXPECT_TRUE(fromOtherThread(&ReadWriteLock::tryWriteLock, lock));
}

}  // namespace
