// Whole recordings through the entry points, read back as a player would see them.

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "MediaProbe.h"
#include "RecordingExpectations.h"
#include "RecordingHarness.h"
#include "SyntheticSource.h"

namespace e2e {
namespace {

// Length of each recording; the read-back checks allow 0.5 s (file) or 0.7 s (server) of slack
// around it.
constexpr int kRecordMs = 3000;

// The extension picks the container, and the scale size is both what the recording asks for and
// what the read-back streams must show.
struct FileCase {
    const char* name;
    const char* extension;
    const char* formatName;  // as libavformat reports it when reading back
    int scaleWidth;
    int scaleHeight;
};

class FileRecording : public GXAVEndToEnd, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileRecording, ReadsBackWithBothStreamsInStepAndTheMetadata) {
    const FileCase& c = GetParam();
    const std::string path = m_dir + "/movie." + c.extension;
    GX_MovieInfo info = makeMovieInfo(path, m_format, &m_signals);
    info.scale_width = c.scaleWidth;
    info.scale_height = c.scaleHeight;
    ASSERT_EQ(init(info), 1) << lastError();
    GXAV_Start(nullptr, 0);
    m_feeder.runFor(kRecordMs);
    ASSERT_EQ(GXAV_Stop(nullptr, 0), 1);

    const MediaFacts facts = probeMedia(path, readCounter);
    ASSERT_TRUE(facts.opened) << facts.error;
    EXPECT_NE(facts.formatName.find(c.formatName), std::string::npos) << facts.formatName;
    expectStreams(facts, c.scaleWidth, c.scaleHeight, m_format);
    EXPECT_NEAR(facts.durationSeconds, kRecordMs / 1000.0, 0.5);
    EXPECT_EQ(facts.title, "Lesson 1");
    EXPECT_EQ(facts.comment, "second take");
    // Only the frames still queued when the recording stopped may be missing.
    expectCountersInOrder(facts, static_cast<size_t>(m_feeder.videoQueued() - 8));
    EXPECT_EQ(m_signals.failures(), 0);
    EXPECT_GT(m_signals.progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(Containers, FileRecording,
                         ::testing::Values(FileCase{"mp4", "mp4", "mp4", 320, 240},
                                           FileCase{"flv_scaled", "flv", "flv", 160, 120}),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             return std::string(info.param.name);
                         });

// Collects the entries directly in dir, skipping every name starting with a dot (., .. and hidden
// files); a directory that cannot be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            if (entry->d_name[0] != '.') {
                files.push_back(dir + "/" + entry->d_name);
            }
        }
        closedir(d);
    }
    return files;
}

class RtmpPublish : public GXAVEndToEnd {
protected:
    // The base teardown runs first, then the server stops; the test body may already have stopped
    // it, so here stop can run a second time.
    void TearDown() override {
        GXAVEndToEnd::TearDown();
        m_server.stop();
    }
    RtmpServer m_server;  // started for each test
};

TEST_F(RtmpPublish, ServerRecordsWhatWasPublished) {
    // The server's error text is shown if it failed to start.
    ASSERT_TRUE(m_server.running()) << m_server.error().toStdString();
    GX_MovieInfo info = makeMovieInfo(m_server.url(QStringLiteral("kestrova-key")).toStdString(),
                                      m_format, &m_signals);
    ASSERT_EQ(init(info), 1) << lastError();
    GXAV_Start(nullptr, 0);
    m_feeder.runFor(kRecordMs);
    ASSERT_EQ(GXAV_Stop(nullptr, 0), 1);
    // nginx closes its recording when the publisher leaves; stopping it makes sure.
    m_server.stop();

    const std::vector<std::string> files = filesIn(m_server.recordings().toStdString());
    // One publish session must leave exactly one recording file on the server.
    ASSERT_EQ(files.size(), 1u);
    const MediaFacts facts = probeMedia(files[0], readCounter);
    ASSERT_TRUE(facts.opened) << facts.error;
    expectStreams(facts, m_format.width, m_format.height, m_format);
    EXPECT_NEAR(facts.video.endSeconds, kRecordMs / 1000.0, 0.7);
    // The server copy only has to hold half of the queued frames in order, a looser bound than the
    // file cases' queued count minus 8.
    expectCountersInOrder(facts, static_cast<size_t>(m_feeder.videoQueued() / 2));
    EXPECT_EQ(m_signals.failures(), 0);
}

}  // namespace
}  // namespace e2e
