// The real program records (--record) with the microphone and the system sound on, on a private
// X server and a private PulseAudio whose default source is a sine source: read through Qt it
// delivers about two seconds at a time, as Bluetooth and USB microphones and large PipeWire
// quanta do. The system sound carries another tone. The file must hold the asked duration
// (±1 %) and, read back with FFmpeg, both tones in every second once the microphone's first
// burst can have arrived.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DisplayServer.h"
#include "Goertzel.h"
#include "MovieFile.h"
#include "ProgramRun.h"
#include "PulseServer.h"
#include "TonePlayer.h"

namespace {

const int kSinkRate = 48000;
const int kMicHz = 440;
const int kSystemHz = 1000;
// A sine of this amplitude and more counts as heard (full scale is 32767; the sources give
// thousands, their absence gives a few at most).
const double kHeard = 300.0;
// The microphone's first burst comes about two seconds after it opens.
const int kFirstBurstSeconds = 3;

// The sound track decoded to 2-channel 16-bit at the sink's rate.
std::vector<int16_t> decodedSound(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "2",
                  "-ar", QString::number(kSinkRate), "-"});
    ffmpeg.waitForFinished(120000);
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    std::vector<int16_t> samples(std::size_t(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

struct RecordCase {
    const char* name;
    int micRate;
    int seconds;
};

class BurstyMicrophoneRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(BurstyMicrophoneRecordTest, HoldsItsDurationWithBothSourcesInEverySecond) {
    const RecordCase& row = GetParam();
    DisplayServer display;
    ASSERT_TRUE(display.running()) << "Xvfb did not start";
    PulseServer sound(kSinkRate, kMicHz, row.micRate);
    ASSERT_TRUE(sound.running()) << sound.error().toStdString();
    TonePlayer system(QStringLiteral("rec"), kSinkRate, kSystemHz, 0.3);
    ASSERT_TRUE(system.started());

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("bursty.mp4"));
    QProcessEnvironment environment = ProgramRun::without_display();
    environment.insert("DISPLAY", display.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    const ProgramRun run = ProgramRun::of(
        {"--record", "--duration", QString::number(row.seconds), "--output", path, "--area",
         "0,0,320,240", "--fps", "10"},
        environment, (row.seconds + 90) * 1000);
    ASSERT_TRUE(run.finished) << "hung";
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const MovieFile movie = MovieFile::read(path);
    EXPECT_NEAR(movie.seconds, row.seconds, row.seconds * 0.01) << "the file's duration";
    const std::vector<int16_t> sound_ = decodedSound(path);
    const double soundSeconds = double(sound_.size() / 2) / kSinkRate;
    EXPECT_NEAR(soundSeconds, row.seconds, row.seconds * 0.01) << "the sound track's duration";

    std::vector<int> micMissing, systemMissing;
    for (int second = 0; second + 1 <= int(soundSeconds); ++second) {
        const auto first = sound_.begin() + std::ptrdiff_t(second) * kSinkRate * 2;
        const std::vector<int16_t> window(first, first + kSinkRate * 2);
        if (toneAmplitude(window, 2, 0, kSinkRate, kSystemHz) < kHeard)
            systemMissing.push_back(second);
        if (second >= kFirstBurstSeconds &&
            toneAmplitude(window, 2, 0, kSinkRate, kMicHz) < kHeard)
            micMissing.push_back(second);
    }
    EXPECT_TRUE(systemMissing.empty())
        << "system sound missing in " << systemMissing.size() << " seconds, first at "
        << systemMissing.front();
    EXPECT_TRUE(micMissing.empty()) << "microphone missing in " << micMissing.size()
                                    << " seconds, first at " << micMissing.front();
}

INSTANTIATE_TEST_SUITE_P(
    Short, BurstyMicrophoneRecordTest,
    ::testing::Values(RecordCase{"mic48000_8s", 48000, 8}, RecordCase{"mic8000_8s", 8000, 8},
                      RecordCase{"mic44100_8s", 44100, 8}, RecordCase{"mic96000_8s", 96000, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A minute: run with the long label (it takes more than a minute and a half).
INSTANTIATE_TEST_SUITE_P(Long, BurstyMicrophoneRecordTest,
                         ::testing::Values(RecordCase{"mic48000_60s", 48000, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
