// Every module logs through one sink, from the GUI thread and from worker threads at once.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileLog.h"
#include "LogTestSupport.h"

using namespace LogTestSupport;

namespace {

// 8 threads write 2000 lines each, 16000 in all. Each thread rotates through the three write forms
// by i % 3.
TEST(FileLogThreadTest, ConcurrentWritersNeitherInterleaveNorLoseLines) {
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    LogFolder folder;
    // The real clock is used, so the patterns accept any timestamp.
    FileLog sink("Kestrova");
    const std::string path = sink.setFilePath(folder.path().c_str());

    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The sink is captured by reference. That works only because every thread is joined before
        // the sink goes out of scope.
        writers.emplace_back([&sink, t] {
            for (int i = 0; i < kLines; ++i) {
                switch (i % 3) {
                    case 0:
                        sink.log(
                            ("writer " + std::to_string(t) + " line " + std::to_string(i)).c_str());
                        break;
                    case 1:
                        sink.log_f("writer %d line %d", t, i);
                        break;
                    default:
                        // The line-number argument is the writer index 0 to 7, which prints as a
                        // single digit after two pad spaces.
                        sink.log_l("INFOR", "w.cpp", "run", t, "writer %d line %d", t, i);
                        break;
                }
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    const std::regex plain(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]   writer (\d+) line (\d+))");
    const std::regex located(
        R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\]  INFOR  w\.cpp\|run\|  (\d)   writer (\d+) line (\d+))");
    std::set<std::pair<int, int>> seen;
    std::istringstream lines(readFile(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        std::smatch match;
        if (std::regex_match(line, match, plain)) {
            seen.emplace(std::stoi(match[1]), std::stoi(match[2]));
        } else if (std::regex_match(line, match, located) && match[1] == match[2]) {
            seen.emplace(std::stoi(match[2]), std::stoi(match[3]));
        } else {
            // Stopping at the first broken line reports one failure instead of thousands.
            ADD_FAILURE() << "broken line " << count << ": " << line;
            break;
        }
    }
    // 16000 lines with 16000 distinct (writer, line) pairs means no line was lost, duplicated or
    // torn.
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace
