// The control messages, the stages Encode drives and the library's callbacks.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <cstring>
#include <thread>

#include "EncodeFixture.h"
#include "GXAV.h"
#include "RecordingEnd.h"
#include "RecordingStage.h"

namespace {

// Attaches two journaling stages as the encoder's audio and video sources, so every test of this
// class can read from one shared list which stage calls the encoder made and in what order.
class EncodeLifecycleTest : public EncodeFixture {
protected:
    // The stages are attached before any message is sent, so "INIT" and every later control
    // message reach both of them.
    EncodeLifecycleTest() : m_audio("audio", m_journal), m_video("video", m_journal) {
        m_encode.attach_audio(&m_audio);
        m_encode.attach_video(&m_video);
    }
    // Calls GXAV_Stop when each test ends, so a library session opened by "INIT" or "START" does
    // not outlive its test.
    ~EncodeLifecycleTest() override { GXAV_Stop(nullptr, 0); }

    QString tempDir() const { return QString::fromLocal8Bit(qgetenv("TMPDIR")); }

    // Declared before both stages: members are built in declaration order, and each stage keeps a
    // reference to this list from its constructor on.
    QStringList m_journal;
    RecordingStage m_audio;
    RecordingStage m_video;
};

// After "INIT", both stages carry the encoder's static data handlers with the encoder itself as
// their context. The journal then shows the order of the calls: sources are initialised audio
// first, started video first, paused and resumed audio first, and stopped audio first.
TEST_F(EncodeLifecycleTest, InitInstallsTheCallbacksAndStopEndsLibraryThenSources) {
    publishFileSettings(tempDir());
    // "INIT" prints the movie record to standard output; capturing it keeps the test output
    // readable.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m_encode.recv_msg("INIT", nullptr)) << m_log.lines().join('\n').toStdString();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_audio.m_dataCallback, &Encode::H_AudioData);
    EXPECT_EQ(m_video.m_dataCallback, &Encode::H_VideoData);
    EXPECT_EQ(m_audio.m_callbackContext, &m_encode);
    EXPECT_EQ(m_video.m_callbackContext, &m_encode);
    EXPECT_TRUE(m_log.contains(QStringLiteral("init encode ... ")));

    EXPECT_TRUE(m_encode.recv_msg("START", nullptr));
    EXPECT_TRUE(m_encode.recv_msg("PAUSE", nullptr));
    EXPECT_TRUE(m_encode.recv_msg("RESUME", nullptr));
    EXPECT_TRUE(m_encode.recv_msg("STOP", nullptr));
    EXPECT_EQ(m_journal, (QStringList{"audio capture_init", "video capture_init", "video start",
                                      "audio start", "audio pause", "video pause", "audio resume",
                                      "video resume", "audio stop", "video stop"}));
    // Each control message leaves its own log line, so a missing line names the step that was
    // skipped.
    for (const char* line :
         {"start encode ... ", "pause encode ... ", "resume encode ... ", "end encode ... "})
        EXPECT_TRUE(m_log.contains(QString::fromUtf8(line))) << line;
}

// The host hears once how each recording ended: after the stop, with the failure that caused it.
class RecordingEndTest : public EncodeLifecycleTest {
protected:
    // Only "RECORDING_ENDED" is kept from the host's messages. The control bar's handler answers a
    // "STOP" by sending "STOP" straight back to the encoder, so a failure the encoder reports to
    // the control bar ends the recording here too.
    RecordingEndTest() {
        m_bus.addHandler("TZMain", [this](const char* msg, void* payload) {
            // The payload is read as a RecordingEnd and copied into m_ends.
            if (qstrcmp(msg, "RECORDING_ENDED") == 0)
                m_ends << *static_cast<RecordingEnd*>(payload);
            return 1;
        });
        // The control bar's stop is the encoder's "STOP".
        m_bus.addHandler("KSControlBar", [this](const char* msg, void*) {
            if (qstrcmp(msg, "STOP") == 0)
                m_encode.recv_msg("STOP", nullptr);
            return 1;
        });
    }
    // "START" is sent only when "INIT" succeeded, because && skips the second call after a failed
    // first one.
    bool start() {
        publishFileSettings(tempDir());
        testing::internal::CaptureStdout();
        const bool started = m_encode.recv_msg("INIT", nullptr);
        testing::internal::GetCapturedStdout();
        return started && m_encode.recv_msg("START", nullptr);
    }
    // A file is finished off the owner thread; its end is reported there once it is.
    void waitForTheFile() {
        // The first pass delivers work queued for this thread, "WAIT_FINISHED" waits until the
        // file is done, and the second pass delivers the end report that finishing queued.
        QCoreApplication::processEvents();
        m_encode.recv_msg("WAIT_FINISHED", nullptr);
        QCoreApplication::processEvents();
    }

    QList<RecordingEnd> m_ends;
};

// A stop while idle reports nothing. A started recording that is paused for a second and a half
// and then stopped twice is reported exactly once, as a saved, non-live file.
TEST_F(RecordingEndTest, AStoppedRecordingIsReportedOnceAsSaved) {
    m_encode.recv_msg("STOP", nullptr);
    EXPECT_TRUE(m_ends.isEmpty()) << "a stop while idle ended no recording";

    ASSERT_TRUE(start());
    m_encode.recv_msg("PAUSE", nullptr);
    // Counted, the pause alone would make the recorded time 1.5 s or more.
    QThread::msleep(1500);
    m_encode.recv_msg("RESUME", nullptr);
    m_encode.recv_msg("STOP", nullptr);
    // The second "STOP" checks that a repeated stop does not produce a second end report.
    m_encode.recv_msg("STOP", nullptr);
    waitForTheFile();
    ASSERT_EQ(m_ends.size(), 1);
    EXPECT_EQ(m_ends[0].target, tempDir() + QStringLiteral("/a.mp4"));
    EXPECT_FALSE(m_ends[0].live);
    EXPECT_FALSE(m_ends[0].failed());
    // Recorded time under 1500 ms shows that the 1500 ms pause was left out of it.
    EXPECT_LT(m_ends[0].recordedMs, 1500) << "the pause counts as recorded time";
}

TEST_F(RecordingEndTest, AnOutputFailureIsReportedWithItsText) {
    ASSERT_TRUE(start());
    // The failure signal (-1, -1) is raised on another thread, as the library's writer would raise
    // it. Through the control bar's "STOP" it ends the recording with the file failure text.
    std::thread writer([this] { Encode::cbFuncFullSignal(-1, -1, &m_encode); });
    writer.join();
    waitForTheFile();
    ASSERT_EQ(m_ends.size(), 1);
    EXPECT_EQ(m_ends[0].failure, QStringLiteral("本地存盘: '帧率过高' 或 '写磁盘不稳定'"));
    EXPECT_EQ(m_ends[0].target, tempDir() + QStringLiteral("/a.mp4"));
}

// Without the frame rate, "INIT" fails while filling the record. Both stages stay untouched:
// nothing is journaled and no handler is installed.
TEST_F(EncodeLifecycleTest, FailedInitTouchesNoStage) {
    publishFileSettings(tempDir());
    unset("SettingWidget/fps");
    EXPECT_FALSE(m_encode.recv_msg("INIT", nullptr));
    EXPECT_TRUE(m_log.contains(QStringLiteral("initGXAVInfo failed ....")));
    EXPECT_TRUE(m_journal.isEmpty());
    EXPECT_EQ(m_audio.m_dataCallback, nullptr);
    EXPECT_EQ(m_video.m_dataCallback, nullptr);
}

// A folder of more than 200 characters goes beyond the record's field. "INIT" still succeeds, the
// whole path is kept, and the too-long state text is not sent for a file.
TEST_F(EncodeLifecycleTest, AFilePathLongerThanTheRecordFieldIsRecordedTo) {
    // The record's field holds 127 bytes; the library takes the whole path beside it.
    const QString folder = tempDir() + QLatin1Char('/') + QString(200, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    publishFileSettings(folder);
    EXPECT_TRUE(m_encode.recv_msg("INIT", nullptr));
    EXPECT_TRUE(m_encode.filePath().startsWith(folder + QLatin1Char('/')));
    EXPECT_FALSE(states().contains(QString::fromUtf8(Encode::kTargetTooLongText)));
    m_encode.recv_msg("STOP", nullptr);
}

// A file already at the target is kept. By default the encoder picks "a (2).mp4" beside it; when
// kExistingVar is "refuse", "INIT" fails and stores its reason in kStartProblemVar.
TEST_F(EncodeLifecycleTest, AnExistingFileGetsANumberedNeighbourOrIsRefused) {
    publishFileSettings(tempDir());
    QFile taken(tempDir() + QStringLiteral("/a.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("an earlier take");
    taken.close();
    // The GUI: the earlier take stays, the new one is "a (2).mp4".
    EXPECT_TRUE(m_encode.recv_msg("INIT", nullptr));
    EXPECT_EQ(m_encode.filePath(), tempDir() + QStringLiteral("/a (2).mp4"));
    m_encode.recv_msg("STOP", nullptr);
    // A script that named its file: refused with the reason, the file untouched.
    set(Encode::kExistingVar, QStringLiteral("refuse"));
    EXPECT_FALSE(m_encode.recv_msg("INIT", nullptr));
    EXPECT_TRUE(m_common.globalVar(Encode::kStartProblemVar).toString().contains("exists already"));
    // The size of 15 is the byte length of "an earlier take", so the refused "INIT" neither
    // truncated nor rewrote the file.
    EXPECT_EQ(QFileInfo(taken).size(), 15);
}

// An unknown container format makes GXAV_init fail. The failure is logged and no stage has been
// called by then.
TEST_F(EncodeLifecycleTest, LibraryThatCannotOpenIsLogged) {
    publishFileSettings(tempDir());
    set("SettingWidget/format", QStringLiteral(".no-such-container"));
    EXPECT_FALSE(m_encode.recv_msg("INIT", nullptr));
    EXPECT_TRUE(m_log.contains(QStringLiteral("ERROR|initGXAVInfo|GXAV_init  failed ....... ")));
    EXPECT_TRUE(m_journal.isEmpty());
}

using EncodeCallbackTest = EncodeFixture;

// The handler copies the block into a pool node and returns false because no recording is open.
// The caller's buffer is left as it was, and the node goes back to the pool.
TEST_F(EncodeCallbackTest, AudioBlockIsCopiedIntoAnAudioNodeThatGoesHome) {
    int16_t block[256];
    for (int i = 0; i < 256; ++i)
        block[i] = int16_t(i * 3);
    int16_t copy[256];
    std::memcpy(copy, block, sizeof block);
    // No recording is open: the library drops the node and gives it back to its pool.
    EXPECT_FALSE(Encode::H_AudioData(block, sizeof block, &m_encode));
    EXPECT_EQ(0, std::memcmp(block, copy, sizeof block));  // the mixer's buffer is untouched
    // One entry in the pool's idle totals shows that the node taken for the copy was returned.
    EXPECT_EQ(m_common.ownPool()->idleTotals().size(), 1u);
}

// A zero length, a null block and an exhausted pool are each dropped. The empty idle totals show
// that no node was taken in any of these three cases.
TEST_F(EncodeCallbackTest, AudioBlockWithoutNodeOrLengthIsDropped) {
    int16_t block[64] = {};
    EXPECT_FALSE(Encode::H_AudioData(block, 0, &m_encode));
    EXPECT_FALSE(Encode::H_AudioData(nullptr, 128, &m_encode));
    m_common.setEmpty(true);
    EXPECT_FALSE(Encode::H_AudioData(block, sizeof block, &m_encode));
    EXPECT_TRUE(m_common.ownPool()->idleTotals().empty());
}

// A video node is passed on as it is. Since no recording is open it comes back to the pool, and a
// null node is rejected.
TEST_F(EncodeCallbackTest, VideoNodeIsHandedOnAndComesHome) {
    GXMemNode* node = m_common.gx_malloc(64 * 32 * 4, 2);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(Encode::H_VideoData(node, node->used, &m_encode));
    EXPECT_EQ(m_common.ownPool()->idleTotals().size(), 1u);
    EXPECT_FALSE(Encode::H_VideoData(nullptr, 0, &m_encode));
}

// The first 49 progress calls send nothing; the 50th sends one text. The next 50 calls with (-2,
// -2) send a second text carrying those numbers. No state update is sent, because -2 does not
// count as a failure.
TEST_F(EncodeCallbackTest, EveryFiftiethProgressCallSendsOneText) {
    for (int call = 1; call <= 49; ++call)
        Encode::cbFuncFullSignal(100, 3, &m_encode);
    EXPECT_TRUE(progressTexts().isEmpty());
    Encode::cbFuncFullSignal(100, 3, &m_encode);
    EXPECT_EQ(progressTexts(), QStringList{QStringLiteral("(*^ω^*)[ 100 / 3 ]")});
    for (int call = 1; call <= 50; ++call)
        Encode::cbFuncFullSignal(-2, -2, &m_encode);
    EXPECT_EQ(progressTexts().size(), 2);
    EXPECT_EQ(progressTexts().last(), QStringLiteral("(*^ω^*)[ -2 / -2 ]"));
    EXPECT_TRUE(states().isEmpty());
}

// One output kind (live or not) and the failure text expected for it.
struct FailureCase {
    bool live;
    const char* text;
};

class OutputFailureTest : public EncodeFixture,
                          public ::testing::WithParamInterface<FailureCase> {};

// The failure raised on the writer thread is queued. Only when this thread processes events does
// the encoder send the control bar "STOP", the state bar its text and the host "ENCODE_ERROR", in
// that order.
TEST_P(OutputFailureTest, ReportArrivesOnTheOwnerThreadInOrder) {
    m_encode.isLive = GetParam().live;
    QStringList order;
    QList<QThread*> threads;
    QString errorText;
    // Each handler made here logs its target with the message and the thread that ran it, and
    // keeps the text carried by "ENCODE_ERROR". The locals are captured by reference and outlive
    // every call of the handlers.
    auto note = [&](const char* target) {
        return [&, target](const char* msg, void* payload) {
            order << QString::fromUtf8(target) + QLatin1Char(' ') + QString::fromUtf8(msg);
            threads << QThread::currentThread();
            if (qstrcmp(msg, "ENCODE_ERROR") == 0)
                errorText = *static_cast<QString*>(payload);
            return 1;
        };
    };
    m_bus.addHandler("KSControlBar", note("KSControlBar"));
    m_bus.addHandler("TZMain", note("TZMain"));
    // The writer thread reports the failure.
    std::thread writer([this] { Encode::cbFuncFullSignal(-1, -1, &m_encode); });
    writer.join();
    EXPECT_TRUE(order.isEmpty()) << "nothing may be sent on the library's thread";
    EXPECT_TRUE(states().isEmpty());

    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QStringList{"KSControlBar STOP", "TZMain ENCODE_ERROR"}));
    const QStringList sent = m_bus.messages();
    // The bus records every message, including the state bar's, which has no handler in this test.
    EXPECT_EQ(sent,
              (QStringList{"KSControlBar STOP", "KSStateBar UPDATE_STATE", "TZMain ENCODE_ERROR"}));
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(states(), QStringList{QString::fromUtf8(GetParam().text)});
    EXPECT_EQ(errorText, QString::fromUtf8(GetParam().text));
}

// One case per target kind: the file failure text and the streaming failure text.
INSTANTIATE_TEST_SUITE_P(Targets, OutputFailureTest,
                         ::testing::Values(FailureCase{false,
                                                       "本地存盘: '帧率过高' 或 '写磁盘不稳定'"},
                                           FailureCase{true, "串流: '帧率过高' 或 '网络不稳定'"}));

}  // namespace
