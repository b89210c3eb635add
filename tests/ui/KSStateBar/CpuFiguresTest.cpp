// The CPU figures: system load from two /proc/stat readings, process load between samples, and
// the sampling step of the monitor thread driven with files of the test's own.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CpuMonitor.h"
#include "CpuTimes.h"
#include "ProcessLoad.h"

namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

struct LoadCase {
    const char* name;
    QByteArray before;
    QByteArray after;
    double expected;
};

class SystemLoadTest : public ::testing::TestWithParam<LoadCase> {};

// The monitor reads the same file twice; the wait between the readings rewrites it, so the
// pair of readings is exactly the pair of the case.
TEST_P(SystemLoadTest, MonitorMeasuresTheIntervalBetweenTwoReadings) {
    const LoadCase& c = GetParam();
    QTemporaryDir dir;
    CpuSources sources;
    sources.systemStat = dir.filePath("stat");
    sources.processStat = dir.filePath("missing");
    writeFile(sources.systemStat, c.before);
    CpuMonitor monitor(sources, nullptr);
    int waits = 0;
    CpuReport report;
    ASSERT_TRUE(monitor.sampleOnce(
        [&] {
            ++waits;
            writeFile(sources.systemStat, c.after);
            return true;
        },
        &report));
    EXPECT_EQ(waits, 1);
    EXPECT_NEAR(report.system, c.expected, 1e-9);
}

const char kIdleLine[] = "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 2 3 4 5 6 7 8 9 10\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemLoadTest,
    ::testing::Values(
        // user +100, system +100, idle +200: half of 400 ticks busy.
        LoadCase{"half", kIdleLine, "cpu  200 0 200 1000 0 0 0 0 0 0\n", 50},
        // Waiting for I/O is idle time; interrupts and steal are busy.
        LoadCase{"iowait_idle", kIdleLine, "cpu  100 0 100 900 100 0 0 0 0 0\n", 0},
        LoadCase{"irq_steal_busy", kIdleLine, "cpu  100 0 100 850 0 20 10 20 0 0\n", 50},
        LoadCase{"all_busy", kIdleLine, "cpu  150 50 200 800 0 0 0 0 0 0\n", 100},
        // Counters that step back give a negative figure, which reads as 1.
        LoadCase{"backwards", kIdleLine, "cpu  100 0 90 900 0 0 0 0 0 0\n", 1},
        // No tick passed: nothing measurable, not a division by zero.
        LoadCase{"no_ticks", kIdleLine, kIdleLine, 0},
        // A file that is not /proc/stat gives no reading.
        LoadCase{"garbage", kIdleLine, "intr 1 2 3\n", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Without /proc/stat the first reading fails; the monitor still waits its interval, so the
// thread cannot spin and flood the GUI with reports.
TEST(CpuMonitorTest, WaitsEvenWhenTheSystemTimesCannotBeRead) {
    QTemporaryDir dir;
    CpuSources sources;
    sources.systemStat = dir.filePath("missing");
    CpuMonitor monitor(sources, nullptr);
    int waits = 0;
    CpuReport report;
    ASSERT_TRUE(monitor.sampleOnce([&] { return ++waits, true; }, &report));
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(report.system, -1);
}

TEST(CpuMonitorTest, ReadsTheRealSystemTimes) {
    const std::optional<SystemCpuTimes> times = readSystemCpuTimes(QStringLiteral("/proc/stat"));
    ASSERT_TRUE(times.has_value());
    EXPECT_GT(times->kernel + times->user, 0u);
    EXPECT_LE(times->idle, times->kernel);
}

TEST(CpuMonitorTest, AnInterruptedWaitGivesNoReport) {
    CpuMonitor monitor(CpuSources(), nullptr);
    CpuReport report;
    report.system = 42;
    EXPECT_FALSE(monitor.sampleOnce([] { return false; }, &report));
    EXPECT_EQ(report.system, 42);
}

// The thread stops promptly although its interval is an hour: stop() cuts the wait short.
TEST(CpuMonitorTest, StopEndsAWaitingThread) {
    CpuSources sources;
    sources.intervalMs = 3600 * 1000;
    CpuMonitor monitor(sources, [](const CpuReport&) { ADD_FAILURE() << "reported"; });
    monitor.start();
    monitor.stop();
    EXPECT_TRUE(monitor.isFinished());
}

TEST(ProcessLoadTest, FiguresBetweenSamples) {
    constexpr qint64 second = 10'000'000;
    ProcessLoad load;
    EXPECT_EQ(load.update(10 * second, 3 * second), 0) << "first sample";
    // Idle for two seconds: only the half-interval term remains.
    EXPECT_DOUBLE_EQ(load.update(12 * second, 3 * second), 0.5);
    // One second of CPU in two seconds: 50 % plus the half-interval term.
    EXPECT_DOUBLE_EQ(load.update(14 * second, 4 * second), 50.5);
    EXPECT_EQ(load.update(14 * second, 5 * second), 0) << "same time stamp";
    // An unreadable process time gives 0 and keeps the last good sample.
    EXPECT_EQ(load.update(16 * second, std::nullopt), 0);
    EXPECT_DOUBLE_EQ(load.update(18 * second, 7 * second), 50.5);
}

TEST(ProcessCpuTicksTest, CountsFieldsFromTheLastParenthesis) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stat");
    // A command name holding spaces and parentheses; utime 70 and stime 5 follow.
    writeFile(path, "4242 (a) b (c) S 1 4242 4242 0 -1 4194560 100 0 0 0 70 5 0 0 20 0 1 0\n");
    EXPECT_EQ(readProcessCpuTicks(path), std::optional<quint64>(75));
    writeFile(path, "4242 (short) S 1\n");
    EXPECT_EQ(readProcessCpuTicks(path), std::nullopt);
    EXPECT_EQ(readProcessCpuTicks(dir.filePath("missing")), std::nullopt);
    EXPECT_TRUE(readProcessCpuTicks(QStringLiteral("/proc/self/stat")).has_value());
}

}  // namespace
