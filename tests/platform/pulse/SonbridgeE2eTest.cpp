// Sonbridge against a real PulseAudio: the rate it reports, the blocks it delivers and what it
// captures from the default sink's monitor and from the default source (the microphone).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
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
    explicit Capture(ISonbridgeAudio* object = CreateSonbridgeAudio()) : audio(object) {}
    ISonbridgeAudio* audio;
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

// The microphone at the source's own rate (a sine source: mono, its latency fixed at two
// seconds, so it delivers in bursts): two channels alike, the tone, and every block stamped with
// its capture time, block after block as far apart as the sound they hold, never after arrival.
class SonbridgeMicrophoneRates : public ::testing::TestWithParam<int> {};

TEST_P(SonbridgeMicrophoneRates, ReadsTheDefaultSourceAtItsRateWithCaptureTimes) {
    const int rate = GetParam();
    PulseServer server(PulseServer::sine(48000, 440, rate));
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    server.exportEnvironment();
    Capture capture(CreateSonbridgeMicrophone());
    ASSERT_NE(capture.audio, nullptr) << SonbridgeLastError();
    BlockCollector collector(capture.audio);
    capture.audio->registerCallback(&BlockCollector::onBlock, &collector);
    capture.audio->start();
    ASSERT_TRUE(capture.audio->isCapturing()) << capture.audio->lastError();
    EXPECT_STREQ(capture.audio->sourceName(), "mic");
    ASSERT_NE(capture.audio->currentFormat(), nullptr);
    EXPECT_EQ(capture.audio->currentFormat()->nSamplesPerSec, uint32_t(rate));
    // Past the first burst after the opening.
    ASSERT_TRUE(collector.waitForSamples(size_t(rate) * 2 * 3));
    capture.audio->stop();
    EXPECT_EQ(collector.oddBlocks(), 0);

    const std::vector<int16_t> second = collector.lastSamples(size_t(rate) * 2);
    const double left = toneAmplitude(second, 2, 0, rate, 440.0);
    EXPECT_GT(left, 0.1 * 32767);
    EXPECT_NEAR(toneAmplitude(second, 2, 1, rate, 440.0), left, left * 0.01);

    const std::vector<BlockTime> times = collector.times();
    int stamped = 0;
    double worstStepMs = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(i);
        if (times[i].playedNs == 0)
            continue;  // before the server's first latency report
        ++stamped;
        EXPECT_LE(times[i].playedNs, times[i].arrivedNs);
        EXPECT_GT(times[i].playedNs, times[i].arrivedNs - 3000000000LL);
        if (i > 0 && times[i - 1].playedNs != 0) {
            const int64_t lengthNs = int64_t(times[i - 1].len) * 1000000000 / (int64_t(rate) * 4);
            const double stepMs = (times[i].playedNs - times[i - 1].playedNs - lengthNs) / 1e6;
            worstStepMs = std::max(worstStepMs, std::abs(stepMs));
        }
    }
    EXPECT_GT(stamped, 50);
    EXPECT_LT(worstStepMs, 10.0);
}

INSTANTIATE_TEST_SUITE_P(SourceRates, SonbridgeMicrophoneRates,
                         ::testing::Values(8000, 44100, 96000));

// Without a microphone the server's default source is a sink's monitor: no microphone, said so.
TEST(SonbridgeMicrophone, AMonitorIsNoMicrophone) {
    PulseServer server(PulseServer::Options{48000, PulseServer::Microphone::None});
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    server.exportEnvironment();
    Capture capture(CreateSonbridgeMicrophone());
    ASSERT_NE(capture.audio, nullptr) << SonbridgeLastError();
    capture.audio->start();
    EXPECT_FALSE(capture.audio->isCapturing());
    EXPECT_NE(std::string(capture.audio->lastError()).find("monitor"), std::string::npos)
        << capture.audio->lastError();
}

// A microphone that goes away while it is read (unplugged): the loss is reported once, with its
// cause, on libpulse's thread, and no block follows.
struct LossCollector {
    static void onLost(const char* cause, void* self) {
        auto* me = static_cast<LossCollector*>(self);
        std::lock_guard<std::mutex> lock(me->mutex);
        me->causes.push_back(cause);
        me->changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> causes;
};

TEST(SonbridgeMicrophone, ASourceThatGoesAwayIsReportedWithItsCause) {
    PulseServer server(PulseServer::Options{48000, PulseServer::Microphone::Sink});
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    server.exportEnvironment();
    TonePlayer tone(QStringLiteral("micsink"), 48000, 660.0);
    ASSERT_TRUE(tone.started());
    Capture capture(CreateSonbridgeMicrophone());
    ASSERT_NE(capture.audio, nullptr) << SonbridgeLastError();
    BlockCollector collector(capture.audio);
    LossCollector loss;
    capture.audio->registerCallback(&BlockCollector::onBlock, &collector);
    capture.audio->registerLostCallback(&LossCollector::onLost, &loss);
    capture.audio->start();
    ASSERT_TRUE(capture.audio->isCapturing()) << capture.audio->lastError();
    ASSERT_TRUE(collector.waitForSamples(48000 * 2 / 2));

    ASSERT_TRUE(server.pactl({"unload-module", "module-remap-source"}));
    {
        std::unique_lock<std::mutex> lock(loss.mutex);
        ASSERT_TRUE(loss.changed.wait_for(lock, std::chrono::seconds(5),
                                          [&] { return !loss.causes.empty(); }));
    }
    EXPECT_FALSE(capture.audio->isCapturing());
    const size_t blocksAtLoss = collector.times().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(collector.times().size(), blocksAtLoss);
    std::lock_guard<std::mutex> lock(loss.mutex);
    ASSERT_EQ(loss.causes.size(), 1u);
    EXPECT_NE(loss.causes[0].find("\"mic\""), std::string::npos) << loss.causes[0];
    EXPECT_STREQ(capture.audio->lastError(), loss.causes[0].c_str());
}

}  // namespace
