// Screen content for the capture benchmark.
//
//   capture_content --width W --height H --log FILE [--sink NAME] [--rate HZ] [--flash-ms MS]
//                   [--scroll PX]
//
// A window of W x H at (0, 0) of $DISPLAY, redrawn at HZ (60) frames per second:
//   - a strip across the top (height H/12) of 26 cells: white reference, 24 cells carrying the
//     Gray code of the frame number (most significant bit first), black reference; cells are
//     W/26 wide so they survive H.264 at its fastest preset and any downscaling;
//   - below it a dark body with a grey bar moving across, so every frame differs everywhere the
//     encoder looks; with --scroll PX the body is a dark patchwork of blocks (like windows full
//     of text) that scrolls up PX pixels a frame under the bar, so the whole picture changes every
//     frame (the hardest case for an encoder short of noise);
//   - once per second the whole body turns bright for MS (100) milliseconds.
// At the same time a stereo 48 kHz stream goes into the sink NAME (default sink if absent):
// silence with an 8 ms 2 kHz burst at every whole second of its own sample count. The flashes are
// timed from that stream's playback position (samples written minus the server's reported
// latency), so a flash and its click are one event on one clock: the clock of what reaches the
// sink, and therefore its monitor.
// Every drawn frame is logged as "n p t": frame number, playback time in seconds when it was
// drawn, and the monotonic clock then. The playback clock stands still while the stream
// underruns (the clicks wait too), so real-time figures use t and sync figures use p.
// Runs until SIGTERM/SIGINT.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunkFrames = 960;  // 20 ms: the playback clock is refreshed this often
constexpr int kCells = 26;
constexpr int kBits = 24;

std::atomic<bool> g_quit{false};

void onSignal(int) { g_quit.store(true); }

double monotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Playback position of the click stream, extrapolated between refreshes by the audio thread.
class PlaybackClock {
public:
    void update(double positionSeconds, double at) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_position = positionSeconds;
        m_at = at;
        m_valid = true;
    }
    // Negative while the stream has not started. Never runs backwards: a latency estimate that
    // jumps must not make a flash start twice.
    double now() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_valid)
            return -1.0;
        double p = m_position + (monotonicNow() - m_at);
        if (p < m_last)
            p = m_last;
        m_last = p;
        return p;
    }

private:
    std::mutex m_mutex;
    double m_position = 0, m_at = 0, m_last = -1e9;
    bool m_valid = false;
};

void playClicks(const char* sink, PlaybackClock& clock) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    const uint32_t bytesPerMs = kRate * 4 / 1000;
    // A buffer of 200 ms rides out the CPU gaps of a shared machine: a short one underruns, and
    // every underrun moves the clicks (and with them the clock) later against real time. The
    // clock stays exact either way, since it is derived from the reported latency.
    pa_buffer_attr attr{uint32_t(-1), 200 * bytesPerMs, uint32_t(-1), 20 * bytesPerMs,
                        uint32_t(-1)};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "capture_content", PA_STREAM_PLAYBACK, sink,
                                      "clicks", &spec, nullptr, &attr, &error);
    if (!stream) {
        std::fprintf(stderr, "capture_content: no sound stream: %s\n", pa_strerror(error));
        g_quit.store(true);
        return;
    }
    const int clickFrames = kRate * 8 / 1000;
    std::vector<int16_t> chunk(kChunkFrames * 2);
    long long written = 0;
    while (!g_quit.load()) {
        for (int i = 0; i < kChunkFrames; ++i) {
            const long long s = written + i;
            const int inSecond = int(s % kRate);
            int16_t v = 0;
            if (inSecond < clickFrames)
                v = int16_t(22000 * std::sin(2 * M_PI * 2000.0 * inSecond / kRate));
            chunk[2 * i] = chunk[2 * i + 1] = v;
        }
        if (pa_simple_write(stream, chunk.data(), chunk.size() * 2, &error) < 0) {
            std::fprintf(stderr, "capture_content: write failed: %s\n", pa_strerror(error));
            break;
        }
        written += kChunkFrames;
        // An answer of 0 or -1 is a failed query (seen around underruns), not a real latency.
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        if (latency > 0 && latency != pa_usec_t(-1))
            clock.update(double(written) / kRate - latency * 1e-6, monotonicNow());
    }
    pa_simple_free(stream);
}

uint32_t gray(uint32_t n) { return n ^ (n >> 1); }

}  // namespace

int main(int argc, char** argv) {
    int width = 1920, height = 1080, fps = 60, flashMs = 100, scroll = 0;
    const char* logPath = nullptr;
    const char* sink = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--width") width = std::atoi(argv[i + 1]);
        else if (key == "--height") height = std::atoi(argv[i + 1]);
        else if (key == "--rate") fps = std::atoi(argv[i + 1]);
        else if (key == "--flash-ms") flashMs = std::atoi(argv[i + 1]);
        else if (key == "--scroll") scroll = std::atoi(argv[i + 1]);
        else if (key == "--log") logPath = argv[i + 1];
        else if (key == "--sink") sink = argv[i + 1];
        else {
            std::fprintf(stderr, "capture_content: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (!logPath || width < kCells * 4 || height < 48 || fps <= 0) {
        std::fprintf(stderr, "usage: capture_content --width W --height H --log FILE "
                             "[--sink NAME] [--rate HZ] [--flash-ms MS] [--scroll PX]\n");
        return 2;
    }
    FILE* log = std::fopen(logPath, "w");
    if (!log) {
        std::perror(logPath);
        return 1;
    }
    setvbuf(log, nullptr, _IOLBF, 0);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    int screenNum = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNum);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "capture_content: cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNum; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t winValues[] = {0x303030, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, winValues);
    xcb_map_window(c, win);

    auto makeGc = [&](xcb_drawable_t d, uint32_t colour) {
        xcb_gcontext_t gc = xcb_generate_id(c);
        const uint32_t v[] = {colour, 0};
        xcb_create_gc(c, gc, d, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, v);
        return gc;
    };
    const int stripH = height / 12;
    const xcb_pixmap_t strip = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, strip, win, width, stripH);
    const xcb_gcontext_t white = makeGc(strip, 0xffffff), black = makeGc(strip, 0x000000);
    const xcb_gcontext_t dark = makeGc(win, 0x303030), bright = makeGc(win, 0xe8e8e8),
                         bar = makeGc(win, 0x909090), copy = makeGc(win, 0);
    // The scrolling body: blocks of dark shades (all below the flash's brightness threshold) in
    // the top half of a pixmap twice the body's height, copied into the bottom half so any
    // window of bodyH rows out of it wraps seamlessly.
    const int texH = height - stripH;
    xcb_pixmap_t texture = 0;
    if (scroll > 0) {
        texture = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, texture, win, width, 2 * texH);
        const uint32_t shades[] = {0x202020, 0x383838, 0x484848, 0x585858, 0x686868, 0x2a3a4a};
        std::vector<xcb_gcontext_t> shadeGcs;
        for (uint32_t shade : shades)
            shadeGcs.push_back(makeGc(texture, shade));
        const xcb_rectangle_t all{0, 0, uint16_t(width), uint16_t(texH)};
        xcb_poly_fill_rectangle(c, texture, shadeGcs[0], 1, &all);
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % range;
        };
        for (int i = 0; i < width * texH / 600; ++i) {
            const xcb_rectangle_t r{int16_t(next(width)), int16_t(next(texH)),
                                    uint16_t(4 + next(60)), uint16_t(4 + next(14))};
            xcb_poly_fill_rectangle(c, texture, shadeGcs[1 + next(5)], 1, &r);
        }
        xcb_copy_area(c, texture, texture, copy, 0, 0, 0, texH, width, texH);
    }
    xcb_flush(c);

    PlaybackClock clock;
    std::thread audio(playClicks, sink, std::ref(clock));

    const int cellW = width / kCells;
    const int bodyY = stripH, bodyH = height - stripH;
    const int barW = std::max(8, width / 24);
    const double flashS = flashMs / 1000.0;
    const long periodNs = 1000000000L / fps;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    bool flashShown = true;  // forces the first full paint of the body
    int oldBarX = -1;
    uint32_t n = 0;
    while (!g_quit.load()) {
        const double p = clock.now();
        const bool flash = p >= 0 && std::fmod(p, 1.0) < flashS;

        // The strip goes first and in one copy, so a grab never sees half a number; a grab that
        // falls between strip and body sees the new number with the old body, never the reverse.
        std::vector<xcb_rectangle_t> ones, zeros;
        ones.push_back({0, 0, uint16_t(cellW), uint16_t(stripH)});
        zeros.push_back({int16_t(cellW * (kCells - 1)), 0,
                         uint16_t(width - cellW * (kCells - 1)), uint16_t(stripH)});
        const uint32_t code = gray(n);
        for (int b = 0; b < kBits; ++b) {
            const xcb_rectangle_t r{int16_t(cellW * (b + 1)), 0, uint16_t(cellW),
                                    uint16_t(stripH)};
            ((code >> (kBits - 1 - b)) & 1 ? ones : zeros).push_back(r);
        }
        xcb_poly_fill_rectangle(c, strip, white, ones.size(), ones.data());
        xcb_poly_fill_rectangle(c, strip, black, zeros.size(), zeros.data());
        xcb_copy_area(c, strip, win, copy, 0, 0, 0, 0, width, stripH);

        const xcb_rectangle_t body{0, int16_t(bodyY), uint16_t(width), uint16_t(bodyH)};
        if (flash != flashShown) {
            xcb_poly_fill_rectangle(c, win, flash ? bright : dark, 1, &body);
            flashShown = flash;
            oldBarX = -1;
        }
        if (!flash) {
            const int span = width - barW;
            const int pos = int((n * 16) % (2 * span));
            const int x = pos < span ? pos : 2 * span - pos;
            if (scroll > 0) {
                xcb_copy_area(c, texture, win, copy, 0, int16_t((long(n) * scroll) % bodyH), 0,
                              int16_t(bodyY), uint16_t(width), uint16_t(bodyH));
                oldBarX = -1;
            }
            if (oldBarX >= 0) {
                const xcb_rectangle_t old{int16_t(oldBarX), int16_t(bodyY), uint16_t(barW),
                                          uint16_t(bodyH)};
                xcb_poly_fill_rectangle(c, win, dark, 1, &old);
            }
            const xcb_rectangle_t now{int16_t(x), int16_t(bodyY), uint16_t(barW), uint16_t(bodyH)};
            xcb_poly_fill_rectangle(c, win, bar, 1, &now);
            oldBarX = x;
        }
        xcb_flush(c);
        std::fprintf(log, "%u %.6f %.6f\n", n, p, monotonicNow());
        ++n;
        if (xcb_connection_has_error(c))
            break;

        next.tv_nsec += periodNs;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        // After a stall (these machines lose CPU in bursts) pick up from now, not in a burst.
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec + 1)
            next = now;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    g_quit.store(true);
    audio.join();
    std::fclose(log);
    xcb_disconnect(c);
    return 0;
}
