// Failures a recording meets on the way out: a server that refuses, one that never answers, an
// output that fills up. The mixers keep handing frames in throughout, as they would.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "GX_AVManager.h"
#include "RecordingHarness.h"

namespace e2e {
namespace {

constexpr int kSignalWaitMs = 10000;
// "Does not hang": generous against the machine's noise, far below an unbounded connect.
constexpr auto kPromptStop = std::chrono::seconds(2);

std::string rtmpUrl(int port) {
    return "rtmp://127.0.0.1:" + std::to_string(port) + "/live/secret-key";
}

using GXAVFault = GXAVEndToEnd;

TEST_F(GXAVFault, RefusedConnectionIsReportedOnceAndStopFinishes) {
    const int port = freeLoopbackPort();  // nothing listens there
    ASSERT_NE(port, 0);
    ASSERT_EQ(init(makeMovieInfo(rtmpUrl(port), m_format, &m_signals)), 1) << lastError();
    GXAV_Start(nullptr, 0);
    m_feeder.start();
    ASSERT_TRUE(m_signals.waitForFailures(1, kSignalWaitMs));
    // The encode thread has ended: the video queue fills and the producer waits in its
    // hand-off, holding the library's shared lock. The stop must still get through.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(GXAV_Stop(nullptr, 0), 1);
    m_feeder.stop();
    EXPECT_EQ(m_signals.failures(), 1);
}

TEST_F(GXAVFault, StopCutsAConnectToAServerThatNeverAnswers) {
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    ASSERT_EQ(init(makeMovieInfo(rtmpUrl(listener.port()), m_format, &m_signals)), 1)
        << lastError();
    GXAV_Start(nullptr, 0);
    m_feeder.start();
    const int connection = listener.acceptWithin(kSignalWaitMs);
    ASSERT_GE(connection, 0) << "the encode thread never connected";

    const auto begin = std::chrono::steady_clock::now();
    const int stopped = GXAV_Stop(nullptr, 0);
    const auto took = std::chrono::steady_clock::now() - begin;
    m_feeder.stop();
    EXPECT_EQ(stopped, 1);
    EXPECT_LT(took, kPromptStop);
    // The library let go of the connection: the thread that held it has ended.
    EXPECT_TRUE(SilentListener::peerClosesWithin(connection, 2000));
    // A stop the client asked for is not reported back as a failure.
    EXPECT_EQ(m_signals.failures(), 0);
    // Nothing is left connecting: a new live recording is accepted.
    EXPECT_EQ(init(makeMovieInfo(rtmpUrl(listener.port()), m_format, &m_signals)), 1)
        << lastError();
    EXPECT_EQ(GXAV_Stop(nullptr, 0), 1);
}

TEST_F(GXAVFault, RtmpGuardRefusesASecondLiveRecordingWhileOneConnects) {
    SilentListener listener;
    GX_MovieInfo connecting = makeMovieInfo(rtmpUrl(listener.port()), m_format, &m_signals);
    GX::GX_AVManager first;
    ASSERT_TRUE(first.open(&connecting, nullptr, 0));
    first.GX_Start();
    ASSERT_GE(listener.acceptWithin(kSignalWaitMs), 0);
    ASSERT_TRUE(GX::GX_AVManager::s_is_network_blocked);

    char text[128];
    std::memset(text, 'x', sizeof(text));
    GX_MovieInfo live = makeMovieInfo(rtmpUrl(freeLoopbackPort()), m_format, &m_signals);
    GX::GX_AVManager second;
    EXPECT_FALSE(second.open(&live, text, sizeof(text)));
    EXPECT_STREQ(text, "RTMP: AVManager is still running, please wait ...");
    GX_MovieInfo file = makeMovieInfo(m_dir + "/local.flv", m_format, &m_signals);
    GX::GX_AVManager third;
    EXPECT_TRUE(third.open(&file, nullptr, 0));

    EXPECT_EQ(first.GX_Stop(), 1);
    EXPECT_FALSE(GX::GX_AVManager::s_is_network_blocked);
}

struct FullOutputCase {
    const char* name;
    bool tmpfs;  // a small tmpfs that fills up mid-recording; otherwise /dev/full
};

class FullOutput : public GXAVEndToEnd, public ::testing::WithParamInterface<FullOutputCase> {
protected:
    void TearDown() override {
        GXAVEndToEnd::TearDown();
        if (!m_mount.empty()) {
            umount2(m_mount.c_str(), MNT_DETACH);
        }
    }

    std::string target() {
        if (!GetParam().tmpfs) {
            return "/dev/full";
        }
        const std::string dir = m_dir + "/small";
        if (mkdir(dir.c_str(), 0700) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return std::string();
        }
        m_mount = dir;
        return dir + "/movie.flv";
    }

    std::string m_mount;
};

TEST_P(FullOutput, WriteFailureIsReportedOnceAndLaterPacketsFailFast) {
    const std::string path = target();
    if (path.empty()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    GX_MovieInfo info = makeMovieInfo(path, m_format, &m_signals);
    info.format_short_name = "flv";  // /dev/full has no extension to go by
    if (!GetParam().tmpfs) {
        // A device is no file to record to: refused when the recording opens, with its cause.
        ASSERT_EQ(init(info), 0);
        EXPECT_NE(lastError().find("not a regular file"), std::string::npos) << lastError();
        return;
    }
    ASSERT_EQ(init(info), 1) << lastError();
    GXAV_Start(nullptr, 0);
    m_feeder.start();
    ASSERT_TRUE(m_signals.waitForFailures(1, kSignalWaitMs));
    const int queuedAtFailure = m_feeder.videoQueued();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The encode thread goes on taking frames: its packets are refused at once instead of
    // waiting for a writer that is gone.
    EXPECT_GE(m_feeder.videoQueued() - queuedAtFailure, 10);
    EXPECT_EQ(GXAV_Stop(nullptr, 0), 1);
    m_feeder.stop();
    EXPECT_EQ(m_signals.failures(), 1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullOutput,
                         ::testing::Values(FullOutputCase{"dev_full", false},
                                           FullOutputCase{"small_tmpfs", true}),
                         [](const ::testing::TestParamInfo<FullOutputCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
