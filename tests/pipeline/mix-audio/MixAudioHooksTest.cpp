// The mixer's delivery paths, fed with synthetic blocks through its hooks, and its messages.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "BusHost.h"
#include "CaptureSys.h"
#include "Goertzel.h"
#include "ICommon.h"
#include "IConfig.h"
#include "MixAudio.h"
#include "JitterBuffer.h"
#include "TestServices.h"

namespace {

using Samples = std::vector<int16_t>;

Samples stereoSine(double amplitude, int frames, double hz, int rate) {
    Samples out;
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

// What the encoder would receive.
struct Delivered {
    static bool onData(void* data, int len, void* self) {
        auto* me = static_cast<Delivered*>(self);
        const auto* samples = static_cast<const int16_t*>(data);
        if (me->refusing > 0) {
            --me->refusing;  // the encoder's queue is full
            return false;
        }
        me->blocks.push_back(Samples(samples, samples + len / 2));
        me->times.push_back(ICaptureBase::dataTime());
        return true;
    }
    Samples all() const {
        Samples out;
        for (const Samples& b : blocks)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
    std::vector<Samples> blocks;
    std::vector<int64_t> times;  // the capture time each block went out with
    int refusing = 0;            // offers to refuse before taking again
};

// Nanoseconds of frames stereo frames at 48 kHz.
int64_t ns48k(int64_t frames) {
    return frames * 1000000000 / 48000;
}

const int kTickFrames = 960;  // the clock's 20 ms block at 48 kHz

// Drives the mixer's hooks as its sources would and its clock tick by tick, without threads.
class MixAudioHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        mix.m_host = &host;
        mix.m_dataCallback = &Delivered::onData;
        mix.m_callbackContext = &delivered;
        mix.prepareBuffers();
    }
    void switches(bool mic, bool sys) {
        mix.recv_msg("SWITCH_MIC", &mic);
        mix.recv_msg("SWITCH_SYS", &sys);
    }
    // A block from a source that says when its first sample was captured (0: it does not).
    bool sysBlock(Samples block, int64_t capturedNs = 0) {
        ICaptureBase::setDataTime(capturedNs);
        return MixAudio::Hook_SysData(block.data(), int(block.size() * 2), &mix);
    }
    bool micBlock(Samples block, int64_t capturedNs = 0) {
        ICaptureBase::setDataTime(capturedNs);
        return MixAudio::Hook_MicData(block.data(), int(block.size() * 2), &mix);
    }
    // n ticks of the mixer's clock, the first due at firstDueNs.
    void ticks(int n, int64_t firstDueNs = 1'000'000'000) {
        for (int i = 0; i < n; ++i) {
            Samples block(kTickFrames * 2, 0);
            mix.mixBlock(block.data(), kTickFrames, firstDueNs + i * ns48k(kTickFrames));
        }
    }

    BusHost host;
    MixAudio mix;
    Delivered delivered;
};

TEST_F(MixAudioHooksTest, BothSourcesAreMixedIntoTheClocksBlocks) {
    switches(true, true);
    const Samples sys = stereoSine(8000, 4800, 1000, 48000);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(sysBlock(sys));
        EXPECT_TRUE(micBlock(stereoSine(8000, 1024, 440, 8000)));
    }
    EXPECT_TRUE(delivered.blocks.empty()) << "sources never deliver: the clock does";
    ticks(15);
    ASSERT_EQ(delivered.blocks.size(), 15u);
    for (const Samples& block : delivered.blocks)
        EXPECT_EQ(block.size(), size_t(kTickFrames * 2));
    const Samples out = delivered.all();
    const Samples tail(out.end() - 4800 * 2, out.end());  // 100 ms: whole periods of both tones
    EXPECT_GT(toneAmplitude(tail, 2, 0, 48000, 1000), 6000);
    EXPECT_GT(toneAmplitude(tail, 2, 0, 48000, 440), 4000);
}

// The mixer never waits for a source: a block is due, a block goes out, with silence where a
// source has nothing.
TEST_F(MixAudioHooksTest, ALateMicrophoneIsSilenceAndTheSystemSoundGoesOn) {
    switches(true, true);
    sysBlock(stereoSine(8000, 48000, 1000, 48000));
    ticks(50);
    ASSERT_EQ(delivered.blocks.size(), 50u);
    const Samples out = delivered.all();
    const Samples middle(out.begin() + 48000, out.begin() + 96000);
    EXPECT_GT(toneAmplitude(middle, 2, 0, 48000, 1000), 6000);
    EXPECT_EQ(mix.micBuffer()->counts().silentFrames, 50 * kTickFrames);
}

// An encoder whose queue is full for a while loses no block: the refused ones come again, in
// order and with their own capture times, once it takes again.
TEST_F(MixAudioHooksTest, BlocksTheEncoderRefusesAreOfferedAgainInOrder) {
    switches(false, true);
    const int64_t t0 = 3'000'000'000;
    for (int n = 0; n < 10; ++n)
        sysBlock(stereoSine(8000, 4800, 1000, 48000));
    ticks(5, t0 + 100'000'000);
    delivered.refusing = 20;  // one offer a tick while blocks wait
    ticks(20, t0 + 200'000'000);
    EXPECT_EQ(delivered.blocks.size(), 5u) << "nothing passes while the queue is full";
    ticks(10, t0 + 600'000'000);
    ASSERT_EQ(delivered.blocks.size(), 35u) << "every block arrives";
    for (size_t i = 1; i < delivered.times.size(); ++i)
        EXPECT_NEAR(double(delivered.times[i] - delivered.times[i - 1]),
                    double(ns48k(kTickFrames)), 2000.0)
            << "block " << i;
}

TEST_F(MixAudioHooksTest, SystemSoundAloneAtItsVolume) {
    switches(false, true);
    int volume = 50;
    mix.recv_msg("SYS_VALUE_CHANGE", &volume);
    sysBlock(Samples(4800 * 2, 1000));
    ticks(3);
    ASSERT_EQ(delivered.blocks.size(), 3u);
    EXPECT_NEAR(delivered.blocks[2][500], 500, 5);
}

TEST_F(MixAudioHooksTest, MicrophoneIsConvertedToTheSystemRate) {
    switches(true, false);
    for (int i = 0; i < 4; ++i)
        micBlock(stereoSine(8000, 1024, 440, 8000));
    EXPECT_NEAR(mix.micBuffer()->waitingFrames(), 6 * 4096, 100);
}

// The blocks stand for the recording's timeline, which starts with the clock's first block and
// advances exactly by the block's duration; the system sound is placed on it by its capture
// time: sound captured 100 ms after the start is heard from the sixth block on, not at once.
TEST_F(MixAudioHooksTest, BlocksFollowTheClockAndSoundIsPlacedByItsCaptureTime) {
    switches(false, true);
    const int64_t t0 = ICaptureBase::monotonicNs();
    for (int n = 0; n < 6; ++n)
        sysBlock(Samples(4800 * 2, 1000), t0 + 100'000'000 + n * ns48k(4800));
    ticks(40, t0);
    ASSERT_GE(delivered.times.size(), 30u) << "the timeline waits for the source, a few ticks";
    for (size_t i = 0; i < delivered.times.size(); ++i)
        EXPECT_NEAR(double(delivered.times[i]), double(t0 + int64_t(i) * ns48k(kTickFrames)),
                    2000.0)
            << "block " << i;
    EXPECT_EQ(delivered.blocks[4][kTickFrames], 0) << "captured before the sound began";
    EXPECT_EQ(delivered.blocks[4][kTickFrames * 2 - 2], 0);
    EXPECT_NEAR(delivered.blocks[5][kTickFrames], 1000, 10);
    EXPECT_NEAR(delivered.blocks[20][kTickFrames], 1000, 10);
}

// Both sources on: the microphone's sound is heard with the system sound captured at the same
// moment, wherever its block was in the queue when the mix took it.
TEST_F(MixAudioHooksTest, MicrophoneLinesUpWithTheSystemSoundByCaptureTime) {
    switches(true, true);
    const int64_t t0 = ICaptureBase::monotonicNs() - 300'000'000;
    sysBlock(stereoSine(8000, 48000, 1000, 48000), t0);
    micBlock(stereoSine(8000, 1600, 440, 8000), t0 + 200'000'000);  // 200 ms from t0 + 200 ms
    ticks(60, t0);
    ASSERT_GT(delivered.times.size(), 30u);
    const auto toneAt = [&](int64_t ns, double hz) {
        for (size_t i = 0; i < delivered.times.size(); ++i)
            if (delivered.times[i] >= ns)
                return toneAmplitude(delivered.blocks[i], 2, 0, 48000, hz);
        return -1.0;
    };
    EXPECT_GT(toneAt(t0 + 100'000'000, 1000), 6000);
    EXPECT_LT(toneAt(t0 + 100'000'000, 440), 300) << "captured before the microphone's sound";
    EXPECT_GT(toneAt(t0 + 300'000'000, 440), 4000);
    EXPECT_LT(toneAt(t0 + 500'000'000, 440), 300);
}

// The microphone's blocks are placed where they were captured: a pause in what it captured
// stays a pause (it is not closed up), and a block that comes later than its place loses its
// late part, counted, instead of shifting everything after it behind.
TEST_F(MixAudioHooksTest, MicrophoneBlocksArePlacedByTheirCaptureTimes) {
    switches(true, false);
    const int64_t t0 = ICaptureBase::monotonicNs() - 100'000'000;
    const auto tenths = [](int n) { return stereoSine(8000, 800 * n, 440, 8000); };
    const auto toneAt = [&](int64_t ns) {
        for (size_t i = 0; i < delivered.times.size(); ++i)
            if (delivered.times[i] >= ns)
                return toneAmplitude(delivered.blocks[i], 2, 0, 48000, 440);
        return -1.0;
    };
    micBlock(tenths(2), t0);  // 100 ms late: the timeline waits for it
    ticks(25, t0);
    micBlock(tenths(2), t0 + 400'000'000);  // after 200 ms the source did not capture
    ticks(30, t0 + 25 * ns48k(kTickFrames));
    ASSERT_GE(delivered.times.size(), 35u);
    EXPECT_GT(toneAt(t0 + 100'000'000), 4000);
    EXPECT_LT(toneAt(t0 + 300'000'000), 300) << "the pause in the capture";
    EXPECT_GT(toneAt(t0 + 500'000'000), 4000);
    // 200 ms captured from 60 ms before the timeline's next block: its first 60 ms are too
    // late, the rest plays in its place.
    const int64_t next = delivered.times.back() + ns48k(kTickFrames);
    micBlock(tenths(2), next - 60'000'000);
    ticks(10, t0 + 55 * ns48k(kTickFrames));
    EXPECT_NEAR(double(mix.micBuffer()->counts().lateFrames), 48000 * 0.06, 48000 * 0.01);
    EXPECT_GT(toneAt(next + 60'000'000), 4000);
}

TEST_F(MixAudioHooksTest, BothOffDeliversSilenceAtTheClocksPace) {
    switches(false, false);
    EXPECT_TRUE(micBlock(stereoSine(8000, 1024, 440, 8000)));
    EXPECT_TRUE(sysBlock(stereoSine(8000, 4800, 1000, 48000)));
    ticks(4);
    ASSERT_EQ(delivered.blocks.size(), 4u);
    EXPECT_EQ(delivered.all(), Samples(4 * kTickFrames * 2, 0));
}

TEST_F(MixAudioHooksTest, VolumeZeroSilencesOneSourceOfTheMix) {
    switches(true, true);
    int zero = 0;
    mix.recv_msg("MIC_VALUE_CHANGE", &zero);
    const Samples sys = stereoSine(8000, 4800, 1000, 48000);
    for (int i = 0; i < 4; ++i) {
        micBlock(stereoSine(8000, 1024, 440, 8000));
        sysBlock(sys);
    }
    ticks(15);
    const Samples out = delivered.all();
    const Samples tail(out.end() - 4800 * 2, out.end());  // 100 ms: whole periods of both tones
    EXPECT_GT(toneAmplitude(tail, 2, 0, 48000, 1000), 6000);
    EXPECT_LT(toneAmplitude(tail, 2, 0, 48000, 440), 50);
}

TEST_F(MixAudioHooksTest, LevelsAreReportedEverySecondMicAndSeventhSystemBlock) {
    switches(true, true);
    for (int i = 0; i < 14; ++i)
        sysBlock(stereoSine(32767, 480, 1000, 48000));
    for (int i = 0; i < 4; ++i)
        micBlock(stereoSine(16384, 1024, 440, 8000));
    const auto sys = host.sent("UPDATE_SYS_VOICE");
    ASSERT_EQ(sys.size(), 2);
    EXPECT_EQ(sys[0].target, "KSVoiceControl");
    EXPECT_NEAR(sys[0].value, 1.0, 0.02);
    const auto mic = host.sent("UPDATE_MIC_VOICE");
    ASSERT_EQ(mic.size(), 2);
    EXPECT_NEAR(mic[0].value, 0.5, 0.02);
}

TEST_F(MixAudioHooksTest, VolumeMessagesAreClampedAndNullPayloadsIgnored) {
    int loud = 150, negative = -5;
    EXPECT_TRUE(mix.recv_msg("MIC_VALUE_CHANGE", &loud));
    EXPECT_EQ(mix.micVolume(), 100);
    EXPECT_TRUE(mix.recv_msg("SYS_VALUE_CHANGE", &negative));
    EXPECT_EQ(mix.sysVolume(), 0);
    EXPECT_TRUE(mix.recv_msg("SWITCH_MIC", nullptr));
    EXPECT_TRUE(mix.micOn());
    EXPECT_EQ(mix.recv_msg("SOMETHING_ELSE", &loud), 0);
}

TEST_F(MixAudioHooksTest, StartForgetsAudioOfThePreviousRecording) {
    switches(true, true);
    sysBlock(stereoSine(8000, 4800, 1000, 48000));
    micBlock(stereoSine(8000, 1024, 440, 8000));
    mix.prepareBuffers();
    EXPECT_EQ(mix.sysBuffer()->waitingFrames(), 0);
    EXPECT_EQ(mix.micBuffer()->waitingFrames(), 0);
    sysBlock(Samples(4800 * 2, 1000));
    ticks(3);
    ASSERT_EQ(delivered.blocks.size(), 3u);
    EXPECT_EQ(delivered.all(), Samples(3 * kTickFrames * 2, 1000)) << "only the new sound";
}

// Collects deliveries made on the clock's thread.
struct SharedDelivered {
    static bool onData(void* data, int len, void* self) {
        auto* me = static_cast<SharedDelivered*>(self);
        const auto* samples = static_cast<const int16_t*>(data);
        std::lock_guard<std::mutex> lock(me->mutex);
        me->samples.insert(me->samples.end(), samples, samples + len / 2);
        return true;
    }
    Samples all() {
        std::lock_guard<std::mutex> lock(mutex);
        return samples;
    }
    std::mutex mutex;
    Samples samples;
};

// Waits (bounded) until `done` holds; the bound only guards against a broken mixer.
template <typename Done>
bool waitFor(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A microphone that does not start (no sound server here) counts as off for the recording; the
// system sound is mixed on the clock as ever.
TEST_F(MixAudioHooksTest, MicrophoneThatDoesNotStartLetsSystemSoundThrough) {
    SharedDelivered shared;
    mix.m_callbackContext = &shared;
    mix.m_dataCallback = &SharedDelivered::onData;
    switches(true, true);
    mix.init_mic();  // no system-sound source: the test's hook calls are the system sound
    mix.start(nullptr);
    ASSERT_EQ(host.sent("MIC_NOT_FOUND").size(), 1);
    EXPECT_TRUE(mix.micFailed());
    EXPECT_TRUE(mix.micOn()) << "the user's switch is left alone";
    EXPECT_TRUE(mix.clockRunning());

    int volume = 50;
    mix.recv_msg("SYS_VALUE_CHANGE", &volume);
    EXPECT_TRUE(sysBlock(Samples(4800 * 2, 1000)));
    // A stray microphone block of this recording is not taken either.
    micBlock(stereoSine(8000, 1024, 440, 8000));
    EXPECT_EQ(mix.micBuffer()->waitingFrames(), 0);
    ASSERT_TRUE(waitFor([&] {
        const Samples out = shared.all();
        return std::count(out.begin(), out.end(), int16_t(500)) > 1000;
    }));
    mix.stop();
}

// No system sound can be captured here (no server): the clock paces the output, and the
// microphone, fed by the test as its source thread, is mixed into its blocks.
TEST_F(MixAudioHooksTest, TheClockCarriesTheMicrophoneWhenSystemSoundIsMissing) {
    SharedDelivered shared;
    mix.m_callbackContext = &shared;
    mix.m_dataCallback = &SharedDelivered::onData;
    switches(true, true);
    mix.init_sys();  // no microphone source: the test's hook calls are the microphone
    ASSERT_NE(mix.sys(), nullptr);
    mix.start(nullptr);
    EXPECT_TRUE(host.sent("MIC_NOT_FOUND").isEmpty());
    ASSERT_TRUE(mix.clockRunning());

    // About 1.5 s of a 440 Hz microphone, block by block at its own pace.
    const Samples tone = stereoSine(8000, 12 * 1024, 440, 8000);
    for (int i = 0; i < 12; ++i) {
        micBlock(Samples(tone.begin() + i * 2048, tone.begin() + (i + 1) * 2048));
        std::this_thread::sleep_for(std::chrono::milliseconds(128));
    }
    ASSERT_TRUE(waitFor([&] { return shared.all().size() >= size_t(48000 * 2 * 3 / 2); }));
    mix.stop();
    EXPECT_FALSE(mix.clockRunning());
    const Samples out = shared.all();
    const Samples middle(out.begin() + 48000, out.begin() + 48000 + 48000);
    EXPECT_GT(toneAmplitude(middle, 2, 0, 48000, 440), 4000);
    EXPECT_LT(toneAmplitude(middle, 2, 0, 48000, 1000), 400);

    // Stopped means stopped: the clock thread is gone and calls nothing any more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(shared.all().size(), out.size());
}

// Neither source at all: zero blocks at the system rate keep coming until stop.
TEST_F(MixAudioHooksTest, TheClockAloneDeliversZerosUntilStop) {
    SharedDelivered shared;
    mix.m_callbackContext = &shared;
    mix.m_dataCallback = &SharedDelivered::onData;
    switches(true, true);
    mix.capture_init();  // the microphone fails, the system sound finds no server
    mix.start(nullptr);
    EXPECT_EQ(host.sent("MIC_NOT_FOUND").size(), 1);
    ASSERT_TRUE(mix.clockRunning());
    ASSERT_TRUE(waitFor([&] { return shared.all().size() >= size_t(4800 * 2); }));
    mix.pause();
    const size_t paused = shared.all().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(shared.all().size(), paused);
    mix.resume();
    ASSERT_TRUE(waitFor([&] { return shared.all().size() > paused; }));
    mix.stop();
    const Samples out = shared.all();
    EXPECT_EQ(out.size() % (kTickFrames * 2), 0u) << "whole 20 ms blocks";
    EXPECT_EQ(std::count(out.begin(), out.end(), int16_t(0)), std::ptrdiff_t(out.size()));
}

// A capture object whose reported rate the test sets.
class FakeSonbridge : public ISonbridgeAudio {
public:
    const char* lastError() override { return ""; }
    void destroy() override { destroyed = true; }
    bool isCapturing() override { return false; }
    void start() override {}
    void stop() override {}
    const char* sourceName() override { return "fake"; }
    uint64_t blockCount() override { return 0; }
    void setBlockMs(int) override {}
    const SonbridgeWaveFormat* currentFormat() override { return &format; }
    void registerCallback(SonbridgeDataFn, void*) override {}

    SonbridgeWaveFormat format{1, 2, 48000, 192000, 4, 16, 0};
    bool destroyed = false;
};

// Blocks at another rate than the recording's are brought to it: the sink's rate never stops
// a recording; a rate the encoder takes is remembered once per change for the next recording,
// any other (192 kHz) is never stored.
TEST_F(MixAudioHooksTest, BlocksAtAnotherRateAreResampledAndAUsableRateIsRemembered) {
    ICommon* common = TestServices::common();
    IConfig* config = TestServices::fixtureConfig();
    ASSERT_TRUE(common && config);
    mix.m_common = common;
    mix.m_config = config;
    MixAudio::m_inst = &mix;
    switches(false, true);
    config->write("SYS_HOOK_FREQ", 48000);
    common->setGlobalVar("SYS_HOOK_FREQ", 48000);

    FakeSonbridge library;
    {
        CaptureSys sys(&library);
        ASSERT_EQ(sys.capture_init(48000, 2, 16), 1);
        sys.setRateListener(&MixAudio::rememberSinkRate);  // as init_sys() wires it
        sys.m_dataCallback = &MixAudio::Hook_SysData;
        sys.m_callbackContext = &mix;
        // 100 ms of a 1 kHz tone at the block's rate.
        auto tone = [](int rate) {
            Samples block(size_t(rate / 10) * 2);
            for (size_t i = 0; i < block.size() / 2; ++i)
                block[2 * i] = block[2 * i + 1] =
                    int16_t(16000 * std::sin(2 * M_PI * 1000.0 * double(i) / rate));
            return block;
        };
        auto feed = [&](Samples block) {
            return CaptureSys::cb(block.data(), int(block.size() * 2), &sys);
        };
        auto samplesDelivered = [&] { return size_t(mix.sysBuffer()->counts().framesIn) * 2; };

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(feed(tone(48000)), 1);
        EXPECT_NEAR(double(samplesDelivered()), 3.0 * 9600, 100.0);

        library.format.nSamplesPerSec = 192000;
        for (int i = 0; i < 10; ++i)
            feed(tone(192000));
        // One second at 192 kHz comes out as (about) one second at 48 kHz, never 4 s.
        const double fromHigh = double(samplesDelivered()) - 3 * 9600;
        EXPECT_NEAR(fromHigh, 96000.0, 300.0);
        EXPECT_EQ(config->read("SYS_HOOK_FREQ").toInt(), 48000) << "192 kHz is never stored";

        library.format.nSamplesPerSec = 44100;
        for (int i = 0; i < 3; ++i)
            feed(tone(44100));
        EXPECT_EQ(common->globalVar("SYS_HOOK_FREQ").toInt(), 44100) << "for the next recording";
        EXPECT_EQ(config->read("SYS_HOOK_FREQ").toInt(), 44100);
        EXPECT_EQ(sys.expectedRate(), 48000) << "this recording goes on at its rate";
        EXPECT_TRUE(host.sent("HOOK_FREQ_ERROR").isEmpty()) << "nothing stops the recording";

        sys.m_dataCallback = nullptr;
        EXPECT_EQ(feed(tone(48000)), 0);
    }
    EXPECT_TRUE(library.destroyed);
    MixAudio::m_inst = nullptr;
}

struct RateCase {
    QVariant stored;
    int expected;
};

class MixAudioInitTest : public MixAudioHooksTest,
                         public ::testing::WithParamInterface<RateCase> {};

TEST_P(MixAudioInitTest, InitPublishesTheConfiguredSystemRate) {
    ICommon* common = TestServices::common();
    IConfig* config = TestServices::fixtureConfig();
    ASSERT_TRUE(common && config);
    mix.m_common = common;
    mix.m_config = config;
    config->write("SYS_HOOK_FREQ", GetParam().stored);
    mix.init();
    EXPECT_EQ(mix.systemRate(), GetParam().expected);
    EXPECT_EQ(common->globalVar("SYS_HOOK_FREQ").toInt(), GetParam().expected);
    // An unusable stored rate is repaired in the file too, so it cannot come back.
    if (GetParam().stored.toInt() > 0)
        EXPECT_EQ(config->read("SYS_HOOK_FREQ").toInt(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Stored, MixAudioInitTest,
                         ::testing::Values(RateCase{QVariant(), 48000},
                                           RateCase{QVariant(44100), 44100},
                                           RateCase{QVariant(QStringLiteral("44100")), 44100},
                                           RateCase{QVariant(QStringLiteral("fast")), 48000},
                                           RateCase{QVariant(-1), 48000},
                                           // Rates the encoder cannot take are repaired.
                                           RateCase{QVariant(192000), 48000},
                                           RateCase{QVariant(1), 48000},
                                           RateCase{QVariant(96000), 96000}));

}  // namespace
