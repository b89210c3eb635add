// Failures of the grabber are reported, never crashes: no display, unusable sizes, the server
// going away; grabEx() and its node source; no shared memory left behind by a dead process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GrabX11.h"
#include "MemBlock/GXMemPool.h"
#include "PaintClient.h"
#include "TestDisplay.h"
#include "XvfbServer.h"

namespace {

// A node source on a real pool that counts what it hands out and gets back.
class CountingNodeSource {
public:
    GrabX11::NodeTake take() {
        return [this](int len) -> GXMemNode* {
            ++taken;
            lastLength = len;
            return empty ? nullptr : m_pool.gx_malloc(len);
        };
    }
    GrabX11::NodeGiveBack giveBack() {
        return [this](GXMemNode* node) {
            ++givenBack;
            m_pool.gx_free(node);
        };
    }

    bool empty = false;
    int taken = 0;
    int givenBack = 0;
    int lastLength = 0;

private:
    GXMemPool m_pool;
};

TEST(GrabX11FailureTest, NoDisplayGivesAnErrorAndNullFrames) {
    const char* displays[] = {nullptr, ":1999", "not-a-display"};
    for (const char* name : displays) {
        SCOPED_TRACE(name ? name : "(unset)");
        ScopedEnv display("DISPLAY", name);
        GrabX11 grabber(0, 0, 64, 48, true);
        EXPECT_FALSE(grabber.isReady());
        EXPECT_NE(grabber.errorText().find("cannot open X display"), std::string::npos)
            << grabber.errorText();
        EXPECT_EQ(grabber.grab(), nullptr);

        CountingNodeSource source;
        grabber.setNodeSource(source.take(), source.giveBack());
        EXPECT_EQ(grabber.grabEx(), nullptr);
        EXPECT_EQ(source.taken, 0) << "no buffer may be taken for a grab that cannot happen";
    }
}

TEST(GrabX11FailureTest, UnusableSizesAreRefused) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {INT_MAX, 2}, {40000, 40000}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        GrabX11 grabber(0, 0, s.width, s.height, false);
        EXPECT_FALSE(grabber.isReady());
        EXPECT_EQ(grabber.frameBytes(), 0);
        EXPECT_NE(grabber.errorText().find("invalid capture size"), std::string::npos);
        EXPECT_EQ(grabber.grab(), nullptr);
    }
}

TEST(GrabX11NodeTest, GrabExFillsANodeFromTheSource) {
    PaintClient client(200, 150, 200, 160);
    ASSERT_TRUE(client.ready());
    const int w = 260, h = 200;
    GrabX11 grabber(180, 130, w, h, false);
    ASSERT_TRUE(grabber.isReady()) << grabber.errorText();

    EXPECT_EQ(grabber.grabEx(), nullptr) << "no node source set";

    CountingNodeSource source;
    grabber.setNodeSource(source.take(), source.giveBack());
    const std::int64_t before = gx_monotonic_ns();
    GXMemNode* node = grabber.grabEx();
    const std::int64_t after = gx_monotonic_ns();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(source.lastLength, w * h * 4);
    EXPECT_EQ(node->used, w * h * 4);
    // Stamped with the moment the screen was read, on the clock sound is stamped with.
    EXPECT_GE(node->captureNs, before);
    EXPECT_LE(node->captureNs, after);
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(node->data);
    EXPECT_EQ(rgbAt(pixels, w, 40, 40), PaintClient::kRed);
    EXPECT_EQ(rgbAt(pixels, w, 180, 150), PaintClient::kWhite);
    node->pool->gx_free(node);

    source.empty = true;
    EXPECT_EQ(grabber.grabEx(), nullptr);
    EXPECT_EQ(source.taken, 2);
    EXPECT_EQ(source.givenBack, 0);
}

// A server that goes away mid-capture: the frame in hand goes back to the source, the grabber
// says so and stays unready.
TEST(GrabX11NodeTest, LostServerGivesTheNodeBack) {
    XvfbServer server;
    ASSERT_TRUE(server.started());
    ScopedEnv display("DISPLAY", server.display().c_str());
    GrabX11 grabber(0, 0, 320, 240, true);
    ASSERT_TRUE(grabber.isReady()) << grabber.errorText();
    CountingNodeSource source;
    grabber.setNodeSource(source.take(), source.giveBack());

    server.kill();
    EXPECT_EQ(grabber.grabEx(), nullptr);
    EXPECT_EQ(source.taken, 1);
    EXPECT_EQ(source.givenBack, 1);
    EXPECT_FALSE(grabber.isReady());
    EXPECT_NE(grabber.errorText().find("lost"), std::string::npos) << grabber.errorText();
    EXPECT_EQ(grabber.grab(), nullptr);
}

// Shared-memory segments created by process pid (System V table, creator column).
int segmentsCreatedBy(pid_t pid) {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // header
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key, id, perms, size, cpid;
        if (fields >> key >> id >> perms >> size >> cpid && cpid == pid)
            ++count;
    }
    return count;
}

// A capture process killed outright (no destructors) leaves no segment: it was marked for
// removal as soon as the X server had attached it, so the kernel frees it when both sides
// are gone.
TEST(GrabX11ShmTest, KilledProcessLeavesNoSegment) {
    XvfbServer server;
    ASSERT_TRUE(server.started());
    ScopedEnv display("DISPLAY", server.display().c_str());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        GrabX11 grabber(0, 0, 320, 240, false);
        const char state = grabber.isReady() && grabber.usesShm() && grabber.grab() ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        pause();  // killed by the parent while the segment is attached on both sides
        _exit(0);
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'y');
    EXPECT_EQ(segmentsCreatedBy(child), 1) << "the segment exists while the capture runs";

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The server detaches when it notices the closed connection; a round trip on a connection
    // of our own made after the kill orders our check after that.
    for (int i = 0; i < 100 && segmentsCreatedBy(child) > 0; ++i) {
        TestDisplay probe;
        probe.warpPointer(1, 1);
    }
    EXPECT_EQ(segmentsCreatedBy(child), 0);
}

}  // namespace
