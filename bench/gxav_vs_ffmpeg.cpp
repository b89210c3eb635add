// GXAV's entry points against the ffmpeg command line on the same 1080p BGRA frames and sine
// track (libx264 with the same preset, tune zerolatency, profile baseline; native AAC), side by
// side in one run; then the resident memory of a real-time 1080p recording, second by second.
//
//   gxav_vs_ffmpeg_bench [--seconds N] [--rss-seconds S] [--out DIR] [--keep]

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GXAV.h"
#include "gxav_frame_source.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the GXAV settings in movieInfo and the ffmpeg arguments in runFfmpeg, so both encoders
// get the same input and targets; kGop 50 at kFps 25 puts a keyframe every 2 seconds.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
constexpr int kRate = 48000;
constexpr int kVideoKbps = 4000;
constexpr int kAudioKbps = 128;
constexpr int kGop = 50;

// seconds is at least 1 after parse, rssSeconds at least 0 with 0 skipping the memory watch, and
// an empty out makes parse create a temporary folder.
struct Options {
    int seconds = 10;
    int rssSeconds = 60;
    std::string out;
    bool keep = false;
};

// fps and cpuPerFrameMs divide by the run's totals, e.g. 250 frames in 5 s of wall time with 2.5 s
// CPU give 50 fps and 10 ms CPU per frame.
struct Result {
    int frames = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double fps() const { return frames / wallSeconds; }
    double cpuPerFrameMs() const { return 1000.0 * cpuSeconds / frames; }
};

double seconds(const timeval& tv) {
    return tv.tv_sec + tv.tv_usec / 1e6;
}

// Adds user and system time for who: RUSAGE_SELF is the whole process, RUSAGE_THREAD the calling
// thread, RUSAGE_CHILDREN only children already waited for; the getrusage result is not checked,
// so a failed call yields 0.
double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double since(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Mirrors the ffmpeg command line: scale size equals input size so nothing is scaled, maxBframe 0
// matches -bf 0, and quality selects the preset as main pairs them (0 ultrafast, 1 superfast);
// full_signal only reports a negative first value.
GX_MovieInfo movieInfo(const std::string& path, int quality) {
    GX_MovieInfo info;
    info.FrameFormat = GX_FRAME_BGRA;
    info.frameRate = kFps;
    info.video_bitrate = kVideoKbps;
    info.width = info.scale_width = kWidth;
    info.height = info.scale_height = kHeight;
    info.gopSize = kGop;
    info.maxBframe = 0;
    info.quality = quality;
    info.autoJumpFrame = true;
    info.audio_samplerate = kRate;
    info.channels = 2;
    info.audio_bitrate = kAudioKbps;
    info.setSavePath(path.c_str());
    info.full_signal = [](int a, int b, void*) {
        if (a < 0) {
            std::fprintf(stderr, "gxav: writer reported (%d, %d)\n", a, b);
        }
    };
    return info;
}

// Hands pool nodes to the library as the mixers would; remembers which nodes it used so the
// caller can tell when the library has given every one back.
class Producer {
public:
    // The node is sized for one BGRA frame and filled with frame index; the library is handed it
    // and later gives it back to m_videoPool.
    GXMemNode* video(const gxbench::FrameSource& source, int index) {
        GXMemNode* node = m_videoPool.gx_malloc(static_cast<int>(source.frameBytes()));
        source.draw(reinterpret_cast<uint8_t*>(node->data), index);
        remember(node);
        return node;
    }
    GXMemNode* audio(gxbench::Sine& sine, int frames) {
        // frames * 4 bytes because each stereo frame is two 16-bit samples.
        GXMemNode* node = m_audioPool.gx_malloc(frames * 4);
        sine.fill(reinterpret_cast<int16_t*>(node->data), frames);
        remember(node);
        return node;
    }
    // All video nodes are idle again: the encode thread has taken every frame.
    bool videoDrained() {
        // Compares the size of the pool's idleTotals() with the count of distinct video nodes ever
        // handed out; the mutex orders this against remember on the producer threads.
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_videoPool.idleTotals().size() == m_videoSeen;
    }

private:
    void remember(GXMemNode* node) {
        std::lock_guard<std::mutex> guard(m_mutex);
        // insert reports true only the first time a node is seen, so a node the pool hands out
        // again is counted once, and only nodes from m_videoPool count towards m_videoSeen.
        if (m_seen.insert(node).second && node->pool == &m_videoPool) {
            ++m_videoSeen;
        }
    }
    GXMemPool m_videoPool;
    GXMemPool m_audioPool;
    std::mutex m_mutex;
    std::set<const GXMemNode*> m_seen;
    size_t m_videoSeen = 0;
};

// Encodes `seconds` of frames as fast as the library takes them (both hand-offs blocking, so
// nothing is dropped). CPU of the library = process CPU minus the producers' own.
Result runGxav(const Options& options, int quality, const std::string& path) {
    const gxbench::FrameSource source(kWidth, kHeight);
    Producer producer;
    char error[256] = {};
    // GXAV_init returns 0 on failure with its message in error; the run cannot continue without
    // it.
    if (GXAV_init(nullptr, 0, 0, movieInfo(path, quality), error, sizeof(error)) == 0) {
        std::fprintf(stderr, "GXAV_init failed: %s\n", error);
        std::exit(1);
    }
    const int frames = options.seconds * kFps;
    // Each producer thread adds its own thread CPU when it ends, so the library's share is the
    // process CPU minus this sum.
    std::atomic<double> producerCpu{0.0};
    // Taken before GXAV_Start, so starting the library counts towards both wall and CPU time.
    const double cpuBefore = cpuOf(RUSAGE_SELF);
    const Clock::time_point begin = Clock::now();
    GXAV_Start(nullptr, 0);
    std::thread video([&] {
        for (int i = 0; i < frames; ++i) {
            GXAV_EncodeVideoFrame(nullptr, 0, producer.video(source, i), true);
        }
        // RUSAGE_THREAD is read inside the thread, covering everything it ran, drawing frames and
        // the time spent inside the hand-off calls alike.
        producerCpu = producerCpu + cpuOf(RUSAGE_THREAD);
    });
    std::thread audio([&] {
        gxbench::Sine sine(kRate);
        // Half a second more than the video, so the audio clock lets the last frames through.
        const int blocks = (options.seconds * kRate + kRate / 2) / 1024;
        for (int i = 0; i < blocks; ++i) {
            GXAV_EncodeAudioFrame(nullptr, 0, producer.audio(sine, 1024), true);
        }
        producerCpu = producerCpu + cpuOf(RUSAGE_THREAD);
    });
    video.join();
    audio.join();
    // Polls every 2 ms until every video node is back in its pool before GXAV_Stop, so frames
    // still queued are taken first; this wait counts in the wall time.
    while (!producer.videoDrained()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    GXAV_Stop(nullptr, 0);
    Result result;
    result.frames = frames;
    result.wallSeconds = since(begin);
    // Measured after GXAV_Stop, so stopping is included.
    result.cpuSeconds = cpuOf(RUSAGE_SELF) - cpuBefore - producerCpu;
    return result;
}

void writeAudioFile(const std::string& path, int seconds) {
    gxbench::Sine sine(kRate);
    // Interleaved, so seconds * kRate stereo frames need twice that many int16 values; main asks
    // for one second more than the video so -shortest ends the file at the video's end.
    std::vector<int16_t> samples(static_cast<size_t>(seconds) * kRate * 2);
    sine.fill(samples.data(), seconds * kRate);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * 2));
}

// The same frames through a pipe into the ffmpeg command line; CPU from the child's rusage.
Result runFfmpeg(const Options& options, const char* preset, const std::string& audioPath,
                 const std::string& path) {
    const gxbench::FrameSource source(kWidth, kHeight);
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string fps = std::to_string(kFps);
    const std::string vb = std::to_string(kVideoKbps) + "k";
    const std::string ab = std::to_string(kAudioKbps) + "k";
    const std::string gop = std::to_string(kGop);
    const std::string rate = std::to_string(kRate);
    // The option list matches movieInfo; the strings behind the c_str pointers live to the end of
    // this function, and the final nullptr ends the list for execvp.
    std::vector<const char*> args = {"ffmpeg",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "bgra",
                                     "-s",
                                     size.c_str(),
                                     "-r",
                                     fps.c_str(),
                                     "-i",
                                     "pipe:0",
                                     "-f",
                                     "s16le",
                                     "-ar",
                                     rate.c_str(),
                                     "-ac",
                                     "2",
                                     "-i",
                                     audioPath.c_str(),
                                     "-map",
                                     "0:v",
                                     "-map",
                                     "1:a",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     preset,
                                     "-tune",
                                     "zerolatency",
                                     "-profile:v",
                                     "baseline",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-b:v",
                                     vb.c_str(),
                                     "-g",
                                     gop.c_str(),
                                     "-bf",
                                     "0",
                                     "-c:a",
                                     "aac",
                                     "-b:a",
                                     ab.c_str(),
                                     "-shortest",
                                     path.c_str(),
                                     nullptr};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    // RUSAGE_CHILDREN counts only children that were waited for, so the difference read after
    // waitpid is ffmpeg's CPU.
    const double childCpuBefore = cpuOf(RUSAGE_CHILDREN);
    const Clock::time_point begin = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stdin becomes the pipe's read end; both original descriptors are closed so
        // the parent holds the only write end, otherwise ffmpeg would never see end of input.
        dup2(pipeFds[0], 0);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp("ffmpeg", const_cast<char* const*>(args.data()));
        // Reached only if execvp failed; _exit leaves the parent's stdio buffers and exit handlers
        // alone, and 127 makes the parent's status check fail.
        _exit(127);
    }
    // With its read end closed here, a write after ffmpeg has exited fails (SIGPIPE is ignored in
    // main) instead of waiting forever.
    close(pipeFds[0]);
    const int frames = options.seconds * kFps;
    std::vector<uint8_t> frame(source.frameBytes());
    for (int i = 0; i < frames; ++i) {
        source.draw(frame.data(), i);
        size_t done = 0;
        // A write to a pipe may take only part of an 8 MB frame, so it is repeated from where it
        // stopped.
        while (done < frame.size()) {
            const ssize_t n = write(pipeFds[1], frame.data() + done, frame.size() - done);
            if (n <= 0) {
                std::perror("write to ffmpeg");
                std::exit(1);
            }
            done += static_cast<size_t>(n);
        }
    }
    // Closing the write end is ffmpeg's end of video input, after which it finishes the file and
    // exits.
    close(pipeFds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Any abnormal end or nonzero exit status, including 127 from a failed exec, stops the
    // benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ffmpeg failed (status %d)\n", status);
        std::exit(1);
    }
    Result result;
    result.frames = frames;
    result.wallSeconds = since(begin);
    result.cpuSeconds = cpuOf(RUSAGE_CHILDREN) - childCpuBefore;
    return result;
}

struct Memory {
    long rssKb = 0;
    long peakKb = 0;
};

// VmRSS and VmHWM are in kB; atol skips the spaces after the six-character prefix, and a missing
// line leaves 0.
Memory memoryNow() {
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            memory.rssKb = std::atol(line.c_str() + 6);
        } else if (line.rfind("VmHWM:", 0) == 0) {
            memory.peakKb = std::atol(line.c_str() + 6);
        }
    }
    return memory;
}

// A real-time 1080p recording as the program makes one: frames at 25 per second (blocking
// hand-off), audio in 10 ms blocks (non-blocking); memory sampled every second.
void watchMemory(const Options& options, const std::string& path) {
    const gxbench::FrameSource source(kWidth, kHeight);
    Producer producer;
    char error[256] = {};
    if (GXAV_init(nullptr, 0, 0, movieInfo(path, 0), error, sizeof(error)) == 0) {
        std::fprintf(stderr, "GXAV_init failed: %s\n", error);
        std::exit(1);
    }
    GXAV_Start(nullptr, 0);
    std::atomic<bool> running{true};
    std::thread video([&] {
        // Deadlines accumulate from one start point, 1000000 / 25 = 40000 µs apart, so time spent
        // encoding a frame does not push later frames back.
        Clock::time_point next = Clock::now();
        for (int i = 0; running; ++i) {
            GXAV_EncodeVideoFrame(nullptr, 0, producer.video(source, i), true);
            next += std::chrono::microseconds(1000000 / kFps);
            std::this_thread::sleep_until(next);
        }
    });
    std::thread audio([&] {
        gxbench::Sine sine(kRate);
        Clock::time_point next = Clock::now();
        while (running) {
            // kRate / 100 = 480 frames is 10 ms of audio, passed with false where the timed run
            // passes true.
            GXAV_EncodeAudioFrame(nullptr, 0, producer.audio(sine, kRate / 100), false);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });
    std::printf("\nResident memory of a real-time 1080p recording (ultrafast), every second:\n");
    std::printf("%5s %12s %12s\n", "t [s]", "RSS [MiB]", "peak [MiB]");
    // -1 means no sample after warm-up yet, so with rssSeconds of 5 or less no summary line is
    // printed.
    long minAfterWarmup = -1;
    long maxAfterWarmup = 0;
    const Clock::time_point begin = Clock::now();
    for (int t = 1; t <= options.rssSeconds; ++t) {
        // Sleeps until whole seconds after begin, so printing and reading the status file do not
        // shift later samples.
        std::this_thread::sleep_until(begin + std::chrono::seconds(t));
        const Memory memory = memoryNow();
        std::printf("%5d %12.1f %12.1f\n", t, memory.rssKb / 1024.0, memory.peakKb / 1024.0);
        std::fflush(stdout);
        // The first five samples are left out of the range as warm-up.
        if (t > 5) {
            minAfterWarmup =
                minAfterWarmup < 0 ? memory.rssKb : std::min(minAfterWarmup, memory.rssKb);
            maxAfterWarmup = std::max(maxAfterWarmup, memory.rssKb);
        }
    }
    // Cleared before GXAV_Stop so that once a waiting hand-off wakes, its loop ends and the joins
    // below can return.
    running = false;
    GXAV_Stop(nullptr, 0);  // wakes a hand-off waiting for room
    video.join();
    audio.join();
    if (minAfterWarmup >= 0) {
        std::printf("after 5 s warm-up: RSS between %.1f and %.1f MiB (spread %.1f MiB)\n",
                    minAfterWarmup / 1024.0, maxAfterWarmup / 1024.0,
                    (maxAfterWarmup - minAfterWarmup) / 1024.0);
    }
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            // Clamped to at least 1 so frame counts and the Result divisions never see zero.
            options.seconds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rss-seconds" && i + 1 < argc) {
            options.rssSeconds = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            // An unknown option or one missing its value lands here; --help exits with 0, anything
            // else with 2.
            std::fprintf(stderr, "usage: %s [--seconds N] [--rss-seconds S] [--out DIR] [--keep]\n",
                         argv[0]);
            std::exit(arg == "--help" ? 0 : 2);
        }
    }
    if (options.out.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/gxav-bench.XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
        // passed.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        options.out = pattern;
    }
    return options;
}

void printRow(const char* name, const Result& r) {
    std::printf("  %-8s %7.1f fps  %7.2f ms CPU/frame  (%d frames in %.2f s, %.2f s CPU)\n", name,
                r.fps(), r.cpuPerFrameMs(), r.frames, r.wallSeconds, r.cpuSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // Ignored so a dead ffmpeg shows as a failed write in runFfmpeg instead of ending this
    // process.
    signal(SIGPIPE, SIG_IGN);
    std::printf(
        "%d s of %dx%d BGRA at %d fps with a 1 kHz stereo sine, H.264 %d kb/s + AAC %d "
        "kb/s, .mp4\n",
        options.seconds, kWidth, kHeight, kFps, kVideoKbps, kAudioKbps);
    const std::string audioPath = options.out + "/sine.s16le";
    // One second longer than the video so the audio input never ends first.
    writeAudioFile(audioPath, options.seconds + 1);
    std::vector<std::string> outputs = {audioPath};

    struct Preset {
        int quality;
        const char* name;
    };
    // The GXAV quality number is paired with the ffmpeg preset of the same speed; the two runs
    // follow one another, so they never compete for the CPU.
    for (const Preset preset : {Preset{0, "ultrafast"}, Preset{1, "superfast"}}) {
        const std::string gxavPath = options.out + "/gxav_" + preset.name + ".mp4";
        const std::string ffmpegPath = options.out + "/ffmpeg_" + preset.name + ".mp4";
        const Result gxav = runGxav(options, preset.quality, gxavPath);
        const Result ffmpeg = runFfmpeg(options, preset.name, audioPath, ffmpegPath);
        outputs.push_back(gxavPath);
        outputs.push_back(ffmpegPath);
        std::printf("\npreset %s (quality %d):\n", preset.name, preset.quality);
        printRow("GXAV", gxav);
        printRow("ffmpeg", ffmpeg);
        // Speed above 1 means GXAV took frames faster; CPU per frame below 1 means it spent less
        // CPU per frame.
        std::printf("  GXAV/ffmpeg: speed %.2f, CPU per frame %.2f\n", gxav.fps() / ffmpeg.fps(),
                    gxav.cpuPerFrameMs() / ffmpeg.cpuPerFrameMs());
        std::fflush(stdout);
    }

    if (options.rssSeconds > 0) {
        const std::string rssPath = options.out + "/gxav_realtime.mp4";
        watchMemory(options, rssPath);
        outputs.push_back(rssPath);
    }
    if (!options.keep) {
        for (const std::string& file : outputs) {
            std::remove(file.c_str());
        }
        // rmdir succeeds only on an empty folder, so an --out folder holding other files stays.
        rmdir(options.out.c_str());
    } else {
        std::printf("outputs kept in %s\n", options.out.c_str());
    }
    return 0;
}
