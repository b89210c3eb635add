// Sonbridge against a real PulseAudio: the rate it reports, the blocks it delivers and what it
// captures from the default sink's monitor.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "Goertzel.h"
#include "PulseServer.h"
#include "Sonbridge.h"
#include "TonePlayer.h"

namespace {

int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// When a block was played into the sink as the library says, when it arrived, its length.
struct BlockTime {
    int64_t playedNs;
    int64_t arrivedNs;
    int len;
};

// Gathers the blocks libpulse's thread delivers.
class BlockCollector {
public:
    explicit BlockCollector(ISonbridgeAudio* audio = nullptr) : m_audio(audio) {}

    static int onBlock(void* data, int len, void* self) {
        auto* me = static_cast<BlockCollector*>(self);
        const int64_t arrived = monotonicNs();
        std::lock_guard<std::mutex> lock(me->m_mutex);
        if (me->m_audio)
            me->m_times.push_back({me->m_audio->blockCaptureNs(), arrived, len});
        if (me->m_stopped)
            ++me->m_afterStop;
        if (len % 4 != 0)
            ++me->m_oddBlocks;
        const auto* samples = static_cast<const int16_t*>(data);
        me->m_samples.insert(me->m_samples.end(), samples, samples + len / 2);
        me->m_changed.notify_all();
        return 7;
    }
    bool waitForSamples(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_samples.size() >= count; });
    }
    void markStopped() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    std::vector<int16_t> lastSamples(size_t count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::vector<int16_t>(m_samples.end() - long(std::min(count, m_samples.size())),
                                    m_samples.end());
    }
    int afterStop() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_afterStop;
    }
    int oddBlocks() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_oddBlocks;
    }
    std::vector<BlockTime> times() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_times;
    }

private:
    ISonbridgeAudio* m_audio;
    std::vector<BlockTime> m_times;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int16_t> m_samples;
    bool m_stopped = false;
    int m_afterStop = 0;
    int m_oddBlocks = 0;
};

// The capture object, always destroyed.
struct Capture {
    ISonbridgeAudio* audio = CreateSonbridgeAudio();
    ~Capture() {
        if (audio)
            audio->destroy();
    }
};

class SonbridgeRates : public ::testing::TestWithParam<int> {};

TEST_P(SonbridgeRates, ReportsTheSinkRateAndDeliversItsTone) {
    const int rate = GetParam();
    PulseServer server(PulseServer::sine(rate, 440));
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    server.exportEnvironment();
    TonePlayer tone(QStringLiteral("rec"), rate, 1000.0);
    ASSERT_TRUE(tone.started());

    Capture capture;
    ASSERT_NE(capture.audio, nullptr) << SonbridgeLastError();
    const SonbridgeWaveFormat* format = capture.audio->currentFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->nSamplesPerSec, uint32_t(rate));
    EXPECT_EQ(format->nChannels, 2);
    EXPECT_EQ(format->wBitsPerSample, 16);
    EXPECT_STREQ(capture.audio->sourceName(), "rec.monitor");

    BlockCollector collector(capture.audio);
    capture.audio->registerCallback(&BlockCollector::onBlock, &collector);
    capture.audio->start();
    ASSERT_TRUE(capture.audio->isCapturing()) << capture.audio->lastError();
    EXPECT_EQ(capture.audio->currentFormat()->nSamplesPerSec, uint32_t(rate));

    // Two seconds; the last one is judged, when the sink's own latency is long past.
    ASSERT_TRUE(collector.waitForSamples(size_t(rate) * 2 * 2));
    capture.audio->stop();
    collector.markStopped();
    EXPECT_EQ(collector.oddBlocks(), 0);

    const std::vector<int16_t> second = collector.lastSamples(size_t(rate) * 2);
    for (int channel = 0; channel < 2; ++channel) {
        const double at1k = toneAmplitude(second, 2, channel, rate, 1000.0);
        EXPECT_GT(at1k, 0.3 * 32767) << "channel " << channel;
        EXPECT_LT(toneAmplitude(second, 2, channel, rate, 1500.0), at1k / 20);
        EXPECT_LT(toneAmplitude(second, 2, channel, rate, 440.0), at1k / 20);
    }

    // stop() returns only once libpulse's thread is done with the callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(collector.afterStop(), 0);

    // Every block says when it was played: close to its arrival (a monitor hands out what the
    // sink is about to play, so possibly a little before), and block after block as far apart
    // as the sound they hold.
    const std::vector<BlockTime> times = collector.times();
    ASSERT_GT(times.size(), 10u);
    double worstStepMs = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(times[i].playedNs, 0);
        EXPECT_LT(times[i].playedNs, times[i].arrivedNs + 500000000);
        EXPECT_GT(times[i].playedNs, times[i].arrivedNs - 1000000000);
        if (i > 0) {
            const int64_t lengthNs = int64_t(times[i - 1].len) * 1000000000 / (int64_t(rate) * 4);
            const double stepMs = (times[i].playedNs - times[i - 1].playedNs - lengthNs) / 1e6;
            worstStepMs = std::max(worstStepMs, std::abs(stepMs));
        }
    }
    std::printf("block times: worst departure from the sound's own length %.2f ms\n", worstStepMs);
    EXPECT_LT(worstStepMs, 10.0);
}

INSTANTIATE_TEST_SUITE_P(SinkRates, SonbridgeRates, ::testing::Values(48000, 44100));

TEST(SonbridgeTable, OperationsSitAtTheirPositions) {
    PulseServer server(PulseServer::sine(32000, 440));
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    server.exportEnvironment();
    Capture capture;
    ASSERT_NE(capture.audio, nullptr) << SonbridgeLastError();
    // A client compiled elsewhere calls by position: 8 = current format.
    using FormatFn = const SonbridgeWaveFormat* (*)(ISonbridgeAudio*);
    void** table = *reinterpret_cast<void***>(capture.audio);
    const SonbridgeWaveFormat* format = reinterpret_cast<FormatFn>(table[8])(capture.audio);
    ASSERT_NE(format, nullptr);
    // 10 = the capture time of the block being delivered: none outside a delivery.
    using TimeFn = int64_t (*)(ISonbridgeAudio*);
    EXPECT_EQ(reinterpret_cast<TimeFn>(table[10])(capture.audio), 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(format)[4] |
                  reinterpret_cast<const uint8_t*>(format)[5] << 8 |
                  reinterpret_cast<const uint8_t*>(format)[6] << 16,
              32000);
}

}  // namespace
