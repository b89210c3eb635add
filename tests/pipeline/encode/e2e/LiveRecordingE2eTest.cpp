// A live broadcast through the whole pipeline to a private nginx-rtmp, which records what it
// receives; the recording is read back. The stream key must never reach the log.
#include <gtest/gtest.h>

#include <QDir>

#include "MediaProbe.h"
#include "PipelineFixture.h"
#include "PulseServer.h"
#include "RtmpServer.h"
#include "TestServers.h"
#include "TonePlayer.h"

namespace {

::testing::Environment* const kSound =
    ::testing::AddGlobalTestEnvironment(new PulseEnvironment(PipelineFixture::kAudioRate));

// Each test gets its own RTMP server. SetUp checks both servers are up before the base SetUp loads
// anything, then starts a 1 kHz tone into the system sink "rec" and a 440 Hz tone into "micsink",
// so the stream carries sound from both sources.
class LiveRecording : public PipelineFixture {
protected:
    void SetUp() override {
        PulseServer* sound = PulseEnvironment::server();
        ASSERT_TRUE(sound && sound->running()) << (sound ? sound->error().toStdString() : "");
        ASSERT_TRUE(m_rtmp.running()) << m_rtmp.error().toStdString();
        PipelineFixture::SetUp();
        m_tone = std::make_unique<TonePlayer>(QStringLiteral("rec"), kAudioRate, 1000.0);
        m_micTone = std::make_unique<TonePlayer>(QStringLiteral("micsink"), kAudioRate, 440.0);
    }
    void TearDown() override {
        // The base TearDown runs first, so the recorder has let go of the stream before the server
        // it sends to is stopped.
        PipelineFixture::TearDown();
        m_rtmp.stop();  // by its PID, also after a failure
    }

    RtmpServer m_rtmp;  // started here, for each test
    std::unique_ptr<TonePlayer> m_tone;
    std::unique_ptr<TonePlayer> m_micTone;
};

TEST_F(LiveRecording, ServerRecordsTheScaledStream) {
    // The key carries the server's port, for example "k3y-1935". It is a string that appears
    // nowhere else, so any log line containing it is a leak. The server's single recording is
    // expected to be named after it.
    const QString key = QStringLiteral("k3y-%1").arg(m_rtmp.port());
    PipelineSettings settings;
    settings.live = true;
    settings.url = m_rtmp.url();
    settings.key = key;
    settings.destLevel = 2;  // 640 x 360 -> 480 x 270
    settings.bitrate = 600;
    s_recorder->publish(settings);
    s_recorder->startScreen();
    ASSERT_TRUE(s_recorder->startRecording());
    LoadedRecorder::runFor(4000);
    s_recorder->stopRecording();
    s_recorder->stopScreen();
    m_rtmp.stop();  // nginx closes its recording

    EXPECT_TRUE(s_recorder->texts(QStringLiteral("TZMain ENCODE_ERROR")).isEmpty());
    // The URL the network plug-in reports must equal the bare server URL, without the key.
    EXPECT_EQ(s_recorder->texts(QStringLiteral("KSNetWork REPORT_VERSION")).last(), settings.url);
    for (const QString& line : s_recorder->log().lines())
        EXPECT_FALSE(line.contains(key)) << line.toStdString();

    const QStringList files = QDir(m_rtmp.recordings()).entryList({QStringLiteral("*.flv")});
    // Exactly one recording must exist, which shows the broadcast ran as one unbroken stream.
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files.first().startsWith(key)) << files.first().toStdString();
    const std::string path = (m_rtmp.recordings() + "/" + files.first()).toStdString();
    const e2e::MediaFacts facts = e2e::probeMedia(path);
    ASSERT_TRUE(facts.opened) << facts.error;
    ASSERT_TRUE(facts.video.present);
    EXPECT_EQ(facts.video.width, 480);
    EXPECT_EQ(facts.video.height, 270);
    EXPECT_GT(facts.video.packets, 0);
    EXPECT_TRUE(facts.audio.present);
    EXPECT_GT(facts.audio.packets, 0);
    // The sample points are the centres of the top-left and bottom-right quadrants of the scaled
    // picture: 480/4 = 120 and 270/4 = 67.5, truncated to 67; 3×480/4 = 360 and 3×270/4 = 202.5,
    // truncated to 202.
    RecordedMedia media(path, {{120, 67}, {360, 202}}, kAudioRate);  // red and white, scaled
    ASSERT_TRUE(media.opened()) << media.error();
    ASSERT_FALSE(media.frames().empty());
    EXPECT_TRUE(colourNear(media.frames().back()[0], PaintClient::kRed));
    EXPECT_TRUE(colourNear(media.frames().back()[1], PaintClient::kWhite));
}

}  // namespace
