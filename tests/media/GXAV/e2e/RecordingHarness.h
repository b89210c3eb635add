#pragma once

// What every end-to-end test of the entry points shares: the record it starts from, a log of the
// progress callback, the feeder, and a teardown that stops the library and checks that every
// node handed in came back to its pool.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "Feeder.h"
#include "GXAV.h"
#include "TestServers.h"

namespace e2e {

constexpr char kMediaInfo[] = "title:Lesson 1;mark:second take";

// Counts the progress callback's calls by kind. Safe from any thread.
class SignalLog {
public:
    static void callback(int a, int b, void* log);

    int failures();     // (-1, -1)
    int sizeSignals();  // (-2, -2)
    int progress();     // (capacity, queued)
    // Waits (on a condition) until at least count failures were reported, at most ms.
    bool waitForFailures(int count, int ms);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_failures = 0;
    int m_sizeSignals = 0;
    int m_progress = 0;
};

GX_MovieInfo makeMovieInfo(const std::string& target, const FeedFormat& format, SignalLog* log);

class GXAVEndToEnd : public ::testing::Test {
protected:
    void TearDown() override;

    int init(const GX_MovieInfo& info);
    std::string lastError() const { return m_error; }

    FeedFormat m_format;
    Feeder m_feeder{m_format};
    SignalLog m_signals;
    std::string m_dir = makeTempDir("gxav");
    char m_error[256] = {};
};

}  // namespace e2e
