// Modules read settings from worker threads while the GUI thread may switch files.

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Config.h"
#include "ConfigTestFiles.h"

namespace {

// Three workers write, test and read their own key in a loop while the main thread switches files
// 500 times. The test passes if nothing crashes or hangs and the store still works afterward.
TEST(ConfigThreadTest, WorkersKeepReadingWhileTheFileIsSwitched) {
    ConfigTestFiles files;
    Config config;
    config.setFilePath(files.path("a.ini"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&config, &stop, t] {
            const std::string key = "Worker/k" + std::to_string(t);
            // stop is atomic, so each worker sees the main thread's store without a data race.
            for (int i = 0; !stop; ++i) {
                config.write(key.c_str(), i);
                config.contains(key.c_str());
                config.read(key.c_str());
            }
        });
    }
    for (int i = 0; i < 500; ++i)
        config.setFilePath(files.path(i % 2 ? "a.ini" : "b.ini"));
    stop = true;
    for (std::thread& worker : workers)
        worker.join();

    config.write("Worker/done", true);
    EXPECT_TRUE(config.read("Worker/done").toBool());
}

// Four threads write 300 distinct keys each, 1200 in all. The value t*300+i names the writer and
// the index: t = 2, i = 5 gives 605.
TEST(ConfigThreadTest, ConcurrentWritersLoseNoKey) {
    ConfigTestFiles files;
    Config config;
    config.setFilePath(files.path("a.ini"));
    constexpr int kThreads = 4;
    constexpr int kKeys = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&config, t] {
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = "T" + std::to_string(t) + "/k" + std::to_string(i);
                config.write(key.c_str(), t * kKeys + i);
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    // The switch writes a.ini out, and a separate Config then reads every key back from disk.
    config.setFilePath(files.path("b.ini"));

    Config reopened;
    reopened.setFilePath(files.path("a.ini"));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "T" + std::to_string(t) + "/k" + std::to_string(i);
            ASSERT_EQ(reopened.read(key.c_str()).toInt(), t * kKeys + i) << key;
        }
    }
}

}  // namespace
