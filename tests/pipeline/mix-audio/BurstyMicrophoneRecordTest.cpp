// The real program records (--record) with the microphone and the system sound on, on a private
// X server and a private PulseAudio whose default source is a sine source: its latency is fixed
// at two seconds, so it delivers two seconds at a time (as Bluetooth and USB microphones and large
// PipeWire quanta do), after handing over two seconds at once as it opens. The system sound
// carries another tone. The file must hold the asked duration (±1 %) and, read back with FFmpeg,
// both tones in every whole second from the first on, at every rate of the microphone.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Goertzel.h"
#include "MovieFile.h"
#include "ProgramRun.h"
#include "PulseServer.h"
#include "TonePlayer.h"
#include "XvfbServer.h"

namespace {

const int kSinkRate = 48000;
const int kMicHz = 440;
const int kSystemHz = 1000;
// A sine of this amplitude and more counts as heard (full scale is 32767; the sources give
// thousands, their absence gives a few at most).
const double kHeard = 300.0;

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

// A tone's mean amplitude in one second, over tenths: the 10 Hz wide bins let the pitch move by
// the fraction of a percent that drift correction may stretch or shrink it.
double secondsAmplitude(const std::vector<int16_t>& sound, int second, double hz) {
    const int tenth = kSinkRate / 10;
    double sum = 0;
    for (int i = 0; i < 10; ++i) {
        const auto first = sound.begin() + (std::ptrdiff_t(second) * 10 + i) * tenth * 2;
        sum += toneAmplitude(std::vector<int16_t>(first, first + tenth * 2), 2, 0, kSinkRate, hz);
    }
    return sum / 10;
}

struct RecordCase {
    const char* name;
    int micRate;
    int seconds;
};

class BurstyMicrophoneRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(BurstyMicrophoneRecordTest, HoldsItsDurationWithBothSourcesInEverySecond) {
    const RecordCase& row = GetParam();
    XvfbServer display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    PulseServer sound(PulseServer::sine(kSinkRate, kMicHz, row.micRate));
    ASSERT_TRUE(sound.running()) << sound.error().toStdString();
    sound.exportEnvironment();
    // The tone outlasts the program's start-up and the whole recording.
    TonePlayer system(QStringLiteral("rec"), kSinkRate, kSystemHz, 0.3, row.seconds + 60);
    ASSERT_TRUE(system.started());

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("bursty.mp4"));
    QProcessEnvironment environment = ProgramRun::without_display();
    environment.insert("DISPLAY", QString::fromStdString(display.display()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    const ProgramRun run = ProgramRun::of(
        {"--record", "--duration", QString::number(row.seconds), "--output", path, "--area",
         "0,0,320,240", "--fps", "30"},
        environment, (row.seconds + 90) * 1000);
    ASSERT_TRUE(run.finished) << "hung";
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const MovieFile movie = MovieFile::read(path);
    EXPECT_NEAR(movie.seconds, row.seconds, row.seconds * 0.01)
        << "the file's duration; " << run.err.section("audio:", 1).left(400).toStdString();
    const std::vector<int16_t> sound_ = decodedSound(path);
    const double soundSeconds = double(sound_.size() / 2) / kSinkRate;
    // The encoder leaves its last few AAC frames (some 85 ms) unwritten at the stop.
    EXPECT_NEAR(soundSeconds, row.seconds, row.seconds * 0.01 + 0.1) << "the sound track";
    // Each second's amplitudes, printed with a failure.
    std::string seconds;
    int micMissing = 0, systemMissing = 0;
    for (int second = 0; second + 1 <= int(soundSeconds); ++second) {
        const double system = secondsAmplitude(sound_, second, kSystemHz);
        const double mic = secondsAmplitude(sound_, second, kMicHz);
        systemMissing += system < kHeard;
        micMissing += mic < kHeard;
        seconds += " " + std::to_string(second) + ":" + std::to_string(int(system)) + "/" +
                   std::to_string(int(mic));
    }
    const std::string context = "second:system/microphone" + seconds + "\n" +
                                run.err.section("audio:", 1).left(800).toStdString();
    EXPECT_EQ(systemMissing, 0) << context;
    EXPECT_EQ(micMissing, 0) << context;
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
