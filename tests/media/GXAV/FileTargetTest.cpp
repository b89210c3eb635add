// The file target of a recording: how it is opened (never over an existing file or one another
// recording writes, never a folder or /proc), and how a file cut off by a crash is repaired.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <string>

#include "GX_FileOutput.h"
#include "GX_MovieFile.h"

using GX::GX_FileOutput;

namespace {

std::string tempFolder() {
    char pattern[] = "/tmp/gx-file-target-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? made : "/tmp";
}

long long sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Eight seconds of picture and sound written the way the recorder writes an .mp4 (fragments of
// a second), or an .flv.
std::string makeMovie(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    const std::string fragments = std::string(name).find(".mp4") != std::string::npos
                                      ? " -movflags +empty_moov+default_base_moof+frag_keyframe"
                                        " -frag_duration 1000000"
                                      : "";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=10 -f lavfi -i sine -t 8"
        " -c:v libx264 -preset ultrafast -g 100 -c:a aac" + fragments + " '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

}  // namespace

TEST(FileTarget, RefusesWhatItMustNotWriteAndNamesTheCause) {
    const std::string folder = tempFolder();
    const std::string existing = folder + "/existing.mp4";
    std::ofstream(existing) << "the user's file";
    ::mkdir((folder + "/folder.mp4").c_str(), 0755);

    struct Case {
        std::string path;
        bool overwrite;
        int cause;
    };
    const Case cases[] = {
        {existing, false, EEXIST},
        {folder + "/folder.mp4", true, GX::kNotRegularFile},
        {folder + "/folder.mp4", false, GX::kNotRegularFile},
        {folder + "/missing/x.mp4", false, ENOENT},
        {"/proc/gx-file-target.mp4", false, GX::kVirtualFileSystem},
        {folder + "/" + std::string(300, 'n') + ".mp4", false, ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        int cause = 0;
        EXPECT_EQ(GX_FileOutput::open(c.path, c.overwrite, &cause), nullptr) << c.path;
        EXPECT_EQ(cause, c.cause) << c.path;
        EXPECT_EQ(GX_FileOutput::probe(c.path, c.overwrite), c.cause) << c.path;
        EXPECT_FALSE(GX::fileErrorText(c.cause).empty());
    }
    EXPECT_EQ(sizeOf(existing), 15);  // untouched by every refusal
    EXPECT_NE(GX::fileErrorText(ENOSPC).find("no space"), std::string::npos);
}

TEST(FileTarget, ASecondWriterIsRefusedEvenWithOverwrite) {
    const std::string path = tempFolder() + "/shared.mp4";
    int cause = 0;
    auto first = GX_FileOutput::open(path, false, &cause);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GX_FileOutput::open(path, true, &cause), nullptr);
    EXPECT_EQ(cause, GX::kTargetLocked);
    first.reset();
    auto second = GX_FileOutput::open(path, true, &cause);
    EXPECT_NE(second, nullptr) << GX::fileErrorText(cause);
}

TEST(FileTarget, ProbeLeavesNothingBehind) {
    const std::string path = tempFolder() + "/probe.mp4";
    EXPECT_EQ(GX_FileOutput::probe(path, false), 0);
    EXPECT_EQ(sizeOf(path), -1);
}

TEST(FileTarget, LowSpaceIsReportedFromTheSyncThread) {
    const std::string path = tempFolder() + "/space.mp4";
    int cause = 0;
    auto output = GX_FileOutput::open(path, false, &cause);
    ASSERT_NE(output, nullptr);
    std::atomic<int> calls{0};
    // No disk holds this much: the watch must fire within its interval, once.
    output->startSync(int64_t(1) << 60, [&](int64_t) { ++calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * GX_FileOutput::kSyncIntervalMs + 300));
    EXPECT_EQ(output->finish(), 0);
    EXPECT_EQ(calls.load(), 1);
}

struct CutCase {
    const char* name;
    double keep;  // share of the file left by the "crash"
};

class CutOffMovie : public testing::TestWithParam<CutCase> {};

TEST_P(CutOffMovie, IsRepairedIntoAnOrdinaryMovieUpToItsLastWholePiece) {
    const std::string path = makeMovie(tempFolder(), GetParam().name);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the movie";
    const long long whole = sizeOf(path);
    ASSERT_EQ(::truncate(path.c_str(), (long long)(whole * GetParam().keep)), 0);
    const long long usable = GX::usableLength(path);
    EXPECT_GT(usable, 0);
    EXPECT_LE(usable, sizeOf(path));
    EXPECT_EQ(GX::recoverMovie(path), "");
    const double seconds = GX::movieSeconds(path);
    // Cut at 60 %: about 4.8 s of 8 remain; an .mp4 loses at most its last fragment (1 s).
    EXPECT_GT(seconds, 8 * GetParam().keep - 1.5) << seconds;
    EXPECT_LT(seconds, 8 * GetParam().keep + 1.0) << seconds;
    // Nothing to cut any more, and a second repair changes nothing.
    EXPECT_EQ(GX::usableLength(path), sizeOf(path));
    EXPECT_EQ(GX::recoverMovie(path), "");
}

INSTANTIATE_TEST_SUITE_P(Containers, CutOffMovie,
                         testing::Values(CutCase{"cut.mp4", 0.6}, CutCase{"cut.flv", 0.6}),
                         [](const auto& info) { return std::string(info.param.name[4] == 'm' ? "mp4" : "flv"); });

TEST(FileTarget, AFinishedFragmentedMovieBecomesOrdinary) {
    const std::string path = makeMovie(tempFolder(), "whole.mp4");
    ASSERT_FALSE(path.empty());
    const double before = GX::movieSeconds(path);
    EXPECT_EQ(GX::makeOrdinaryMovie(path), "");
    EXPECT_NEAR(GX::movieSeconds(path), before, 0.1);
    // An ordinary movie: its index (moov) after the data, no fragments.
    std::ifstream file(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(data.find("moof"), std::string::npos);
    EXPECT_GT(data.find("moov"), data.find("mdat"));
}
