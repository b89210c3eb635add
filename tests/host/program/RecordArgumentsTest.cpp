// The command line of a scripted recording: wrong values are refused with exit status 2 and a
// message naming the option, before anything needs a screen (the runs have no display, so a
// value that slipped through would end differently); --help documents every option.

#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace {

// One refused command line: why it is wrong, its arguments, and the text that stderr must contain.
struct BadArguments {
    const char* why;
    QStringList arguments;
    const char* named;  // the message must mention this
};

class RecordArgumentsTest : public ::testing::TestWithParam<BadArguments> {};

TEST_P(RecordArgumentsTest, ExitsWithStatus2AndSaysWhy) {
    const BadArguments& row = GetParam();
    // Runs with no display and a 30 s limit; a run that does not finish stops the test before the
    // exit code is checked.
    const ProgramRun run = ProgramRun::of(row.arguments, ProgramRun::without_display(), 30000);
    ASSERT_TRUE(run.finished) << row.why;
    EXPECT_EQ(run.exitCode, 2) << row.why << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.named))) << row.why << "\n"
                                                                  << run.err.toStdString();
}

// Every row is refused, so this file is never written.
const QString kOut = QStringLiteral("/tmp/never-written.mp4");

// The rows sit at the limits: durations of 0 and 86400 are refused, as are 61 fps, an odd width of
// 641 and a 32x32 area. A missing value only has to mention "duration" without dashes. The
// --capture row expects the whole sentence naming both allowed grabbers.
INSTANTIATE_TEST_SUITE_P(
    Refused, RecordArgumentsTest,
    ::testing::Values(
        BadArguments{"no duration", {"--record", "--output", kOut}, "--duration"},
        BadArguments{"zero seconds", {"--record", "--duration", "0", "--output", kOut},
                     "--duration"},
        BadArguments{"a day or more", {"--record", "--duration", "86400", "--output", kOut},
                     "--duration"},
        BadArguments{"not a number", {"--record", "--duration", "3s", "--output", kOut},
                     "--duration"},
        BadArguments{"no output", {"--record", "--duration", "3"}, "--output"},
        BadArguments{"start in the window and record without it",
                     {"--start-recording", "--record", "--duration", "3", "--output", kOut},
                     "--start-recording"},
        BadArguments{"unknown container",
                     {"--record", "--duration", "3", "--output", "/tmp/a.avi"},
                     "--output"},
        BadArguments{"no file name", {"--record", "--duration", "3", "--output", "/tmp/.mp4"},
                     "--output"},
        // A file and a stream together are allowed; the stream's address is still checked.
        BadArguments{"file and a bad stream address",
                     {"--record", "--duration", "3", "--output", kOut, "--live",
                      "http://127.0.0.1/live"},
                     "--live"},
        BadArguments{"not an rtmp address",
                     {"--record", "--duration", "3", "--live", "http://host/app"},
                     "--live"},
        BadArguments{"key without stream",
                     {"--record", "--duration", "3", "--output", kOut, "--key", "k"},
                     "--key"},
        BadArguments{"frame rate too high",
                     {"--record", "--duration", "3", "--output", kOut, "--fps", "61"},
                     "--fps"},
        BadArguments{"three numbers for an area",
                     {"--record", "--duration", "3", "--output", kOut, "--area", "0,0,640"},
                     "--area"},
        BadArguments{"odd area width",
                     {"--record", "--duration", "3", "--output", kOut, "--area",
                      "0,0,641,360"},
                     "--area"},
        BadArguments{"area too small",
                     {"--record", "--duration", "3", "--output", kOut, "--area", "0,0,32,32"},
                     "--area"},
        BadArguments{"recording option without --record", {"--duration", "3"}, "--record"},
        BadArguments{"missing option value", {"--record", "--duration"}, "duration"},
        BadArguments{"unknown grabber",
                     {"--record", "--duration", "3", "--output", kOut, "--capture", "wayland"},
                     "--capture must be x11 or portal"}));

// Help must exit with 0 and name every recording option on stdout.
TEST(RecordHelpTest, HelpDocumentsTheScriptedRecording) {
    const ProgramRun run =
        ProgramRun::of({QStringLiteral("--help")}, ProgramRun::without_display(), 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--record", "--duration", "--output", "--area", "--fps", "--live", "--key", "--no-audio",
          "--capture"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(option))) << option;
}

// The remote-control commands go one at a time and alone.
INSTANTIATE_TEST_SUITE_P(
    RemoteControl, RecordArgumentsTest,
    ::testing::Values(
        BadArguments{"two commands", {"--stop", "--status"}, "exclude each other"},
        BadArguments{"with a recording", {"--start-pause", "--record", "--duration", "3"},
                     "go alone"},
        BadArguments{"with the listing", {"--status", "--list-modules"}, "go alone"}));

TEST(RecordHelpTest, HelpDocumentsTheRemoteControl) {
    const ProgramRun run =
        ProgramRun::of({QStringLiteral("--help")}, ProgramRun::without_display(), 30000);
    ASSERT_TRUE(run.finished);
    // The three remote-control commands must each appear in the help text.
    for (const char* option : {"--start-pause", "--stop", "--status"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(option))) << option;
}

}  // namespace
