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
#include "MixData.h"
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
};

// Nanoseconds of frames stereo frames at 48 kHz.
int64_t ns48k(int64_t frames) {
    return frames * 1000000000 / 48000;
}

class MixAudioHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        mix.m_host = &host;
        mix.m_dataCallback = &Delivered::onData;
        mix.m_callbackContext = &delivered;
        MixData::instance().clear();
        MixData::instance().setRunning(true);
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

    BusHost host;
    MixAudio mix;
    Delivered delivered;
};

TEST_F(MixAudioHooksTest, BothSourcesOnSystemBlocksDeliverTheMix) {
    switches(true, true);
    const Samples sys = stereoSine(8000, 4800, 1000, 48000);
    EXPECT_TRUE(sysBlock(sys));  // waits for the microphone
    EXPECT_TRUE(delivered.blocks.empty());
    for (int i = 0; i < 4; ++i)  // 4 x 1024 frames at 8000 Hz: about 24576 frames at 48000 Hz
        EXPECT_TRUE(micBlock(stereoSine(8000, 1024, 440, 8000)));
    EXPECT_TRUE(delivered.blocks.empty());  // the microphone never delivers on its own
    for (int i = 0; i < 4; ++i)
        sysBlock(sys);
    const Samples out = delivered.all();
    ASSERT_GE(out.size(), size_t(4800 * 2 * 4));
    const Samples tail(out.end() - 9600, out.end());
    EXPECT_GT(toneAmplitude(tail, 2, 0, 48000, 1000), 6000);
    EXPECT_GT(toneAmplitude(tail, 2, 0, 48000, 440), 4000);
}

TEST_F(MixAudioHooksTest, SystemSoundAloneGoesStraightThroughAtItsVolume) {
    switches(false, true);
    int volume = 50;
    mix.recv_msg("SYS_VALUE_CHANGE", &volume);
    sysBlock({1000, -1000, 3, -3});
    ASSERT_EQ(delivered.blocks.size(), 1u);
    EXPECT_EQ(delivered.blocks[0], (Samples{500, -500, 1, -1}));
}

TEST_F(MixAudioHooksTest, MicrophoneAloneIsDeliveredResampled) {
    switches(true, false);
    for (int i = 0; i < 4; ++i)
        micBlock(stereoSine(8000, 1024, 440, 8000));
    const double frames = double(delivered.all().size()) / 2;
    EXPECT_NEAR(frames / 4096, 6.0, 0.5);
}

TEST_F(MixAudioHooksTest, SystemSoundAloneKeepsItsCaptureTime) {
    switches(false, true);
    sysBlock(Samples(1920, 7), 5'000'000'000);
    ASSERT_EQ(delivered.times.size(), 1u);
    EXPECT_EQ(delivered.times[0], 5'000'000'000);

    // A source that does not say: the block was captured just before it arrived (20 ms).
    const int64_t before = ICaptureBase::monotonicNs();
    sysBlock(Samples(1920, 7), 0);
    const int64_t after = ICaptureBase::monotonicNs();
    ASSERT_EQ(delivered.times.size(), 2u);
    EXPECT_GE(delivered.times[1], before - ns48k(960));
    EXPECT_LE(delivered.times[1], after - ns48k(960));
}

// Mixed sound follows the system sound's timeline: what the mixer holds back for the microphone
// comes out later with the time of its own capture, so the deliveries join seamlessly from the
// first system sample on.
TEST_F(MixAudioHooksTest, MixedSoundCarriesTheSystemSoundsTimeline) {
    switches(true, true);
    const int64_t t0 = 7'000'000'000;
    const int sysFrames = 4800;  // 100 ms
    for (int n = 0; n < 6; ++n) {
        sysBlock(stereoSine(8000, sysFrames, 1000, 48000), t0 + n * ns48k(sysFrames));
        // Microphone blocks of varying size: the mix is held back by different amounts.
        for (int m = 0; m < 1 + n % 3; ++m)
            micBlock(stereoSine(8000, 300 + 250 * m, 440, 8000));
    }
    ASSERT_GE(delivered.blocks.size(), 3u);
    // Durations are whole nanoseconds: a few of rounding are allowed.
    EXPECT_NEAR(double(delivered.times[0]), double(t0), 2000.0);
    for (size_t i = 1; i < delivered.blocks.size(); ++i) {
        const int64_t expected =
            delivered.times[i - 1] + ns48k(int64_t(delivered.blocks[i - 1].size()) / 2);
        EXPECT_NEAR(double(delivered.times[i]), double(expected), 2000.0) << "delivery " << i;
    }
}

TEST_F(MixAudioHooksTest, BothOffDeliversSilenceAtTheSystemPace) {
    switches(false, false);
    EXPECT_TRUE(micBlock(stereoSine(8000, 1024, 440, 8000)));
    EXPECT_TRUE(delivered.blocks.empty());
    sysBlock(stereoSine(8000, 480, 1000, 48000));
    ASSERT_EQ(delivered.blocks.size(), 1u);
    EXPECT_EQ(delivered.blocks[0], Samples(960, 0));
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
    const Samples out = delivered.all();
    ASSERT_GE(out.size(), size_t(9600));
    const Samples tail(out.end() - 9600, out.end());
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
    sysBlock(stereoSine(8000, 480, 1000, 48000));
    micBlock(stereoSine(8000, 1024, 440, 8000));  // mixed output is now waiting
    mix.start(nullptr);
    mix.call_back();
    EXPECT_TRUE(delivered.blocks.empty());
}

// A microphone that does not start (no sound server here) counts as off for the recording: a
// system-sound block goes straight through instead of waiting for microphone data forever.
TEST_F(MixAudioHooksTest, MicrophoneThatDoesNotStartLetsSystemSoundThrough) {
    switches(true, true);
    mix.init_mic();  // no system-sound source: the test's hook calls are the system sound
    mix.start(nullptr);
    ASSERT_EQ(host.sent("MIC_NOT_FOUND").size(), 1);
    EXPECT_TRUE(mix.micFailed());
    EXPECT_TRUE(mix.micOn()) << "the user's switch is left alone";
    EXPECT_FALSE(mix.silenceClockRunning());

    int volume = 50;
    mix.recv_msg("SYS_VALUE_CHANGE", &volume);
    EXPECT_TRUE(sysBlock({1000, -1000, 3, -3}));
    ASSERT_EQ(delivered.blocks.size(), 1u);
    EXPECT_EQ(delivered.blocks[0], (Samples{500, -500, 1, -1}));
    EXPECT_EQ(MixData::instance().pending(), 0);
    // A stray microphone block of this recording is not held back in the mixer either.
    micBlock(stereoSine(8000, 1024, 440, 8000));
    EXPECT_EQ(MixData::instance().pending(), 0);
    mix.stop();
}

// Collects deliveries made on the silence clock's thread.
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

// No system sound can be captured here (no server): the silence clock paces the output through
// the system-sound hook, and the microphone, fed by the test as its source thread, is mixed into
// it exactly as into real system sound.
TEST_F(MixAudioHooksTest, SilenceClockCarriesTheMicrophoneWhenSystemSoundIsMissing) {
    SharedDelivered shared;
    mix.m_callbackContext = &shared;
    mix.m_dataCallback = &SharedDelivered::onData;
    switches(true, true);
    mix.init_sys();  // no microphone source: the test's hook calls are the microphone
    ASSERT_NE(mix.sys(), nullptr);
    mix.start(nullptr);
    EXPECT_TRUE(host.sent("MIC_NOT_FOUND").isEmpty());
    ASSERT_TRUE(mix.silenceClockRunning());

    // About 1.5 s of a 440 Hz microphone, block by block at its own pace.
    const Samples tone = stereoSine(8000, 12 * 1024, 440, 8000);
    for (int i = 0; i < 12; ++i) {
        micBlock(Samples(tone.begin() + i * 2048, tone.begin() + (i + 1) * 2048));
        std::this_thread::sleep_for(std::chrono::milliseconds(128));
    }
    ASSERT_TRUE(waitFor([&] { return shared.all().size() >= size_t(48000 * 2); }));
    mix.stop();
    EXPECT_FALSE(mix.silenceClockRunning());
    const Samples out = shared.all();
    const Samples middle(out.begin() + 9600, out.begin() + 9600 + 48000);
    EXPECT_GT(toneAmplitude(middle, 2, 0, 48000, 440), 4000);
    EXPECT_LT(toneAmplitude(middle, 2, 0, 48000, 1000), 400);
    EXPECT_FALSE(host.sent("UPDATE_SYS_VOICE").isEmpty()) << "the system-sound path measured";

    // Stopped means stopped: the clock thread is gone and calls nothing any more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(shared.all().size(), out.size());
}

// Neither source at all: zero blocks at the system rate keep coming until stop.
TEST_F(MixAudioHooksTest, SilenceClockAloneDeliversZerosUntilStop) {
    SharedDelivered shared;
    mix.m_callbackContext = &shared;
    mix.m_dataCallback = &SharedDelivered::onData;
    switches(true, true);
    mix.capture_init();  // the microphone fails, the system sound finds no server
    mix.start(nullptr);
    EXPECT_EQ(host.sent("MIC_NOT_FOUND").size(), 1);
    ASSERT_TRUE(mix.silenceClockRunning());
    ASSERT_TRUE(waitFor([&] { return shared.all().size() >= size_t(4800 * 2); }));
    mix.pause();
    const size_t paused = shared.all().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(shared.all().size(), paused);
    mix.resume();
    ASSERT_TRUE(waitFor([&] { return shared.all().size() > paused; }));
    mix.stop();
    const Samples out = shared.all();
    EXPECT_EQ(out.size() % 960, 0u) << "whole 10 ms blocks";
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
        auto samplesDelivered = [&] {
            size_t n = 0;
            for (const auto& b : delivered.blocks)
                n += b.size();
            return n;
        };

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(feed(tone(48000)), 1);
        EXPECT_EQ(samplesDelivered(), 3u * 9600);

        library.format.nSamplesPerSec = 192000;
        for (int i = 0; i < 10; ++i)
            feed(tone(192000));
        // One second at 192 kHz comes out as (about) one second at 48 kHz, never 4 s.
        const size_t fromHigh = samplesDelivered() - 3 * 9600;
        EXPECT_NEAR(double(fromHigh), 96000.0, 200.0);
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
