#include "GXAV.h"

#include <pthread.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "GX_AVManager.h"
#include "GXPacketPool.h"

namespace {

// Serialises the control entry points; the only writer of g_manager holds it.
std::mutex g_control;

// Guards g_manager against the frame hand-offs: a hand-off holds it shared for its whole
// duration, replacing or destroying the manager holds it exclusively. Writers are preferred so
// that a steady stream of hand-offs cannot starve a stop. Never destroyed: hand-offs may still
// arrive while the process exits.
pthread_rwlock_t g_managerLock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;

GX::GX_AVManager* g_manager = nullptr;

void copyText(char* out, int size, const std::string& text) {
    if (out == nullptr || size <= 0) {
        return;
    }
    std::strncpy(out, text.c_str(), static_cast<size_t>(size));
    out[size - 1] = '\0';
}

class SharedHold {
public:
    SharedHold() { pthread_rwlock_rdlock(&g_managerLock); }
    ~SharedHold() { pthread_rwlock_unlock(&g_managerLock); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;
};

class ExclusiveHold {
public:
    ExclusiveHold() { pthread_rwlock_wrlock(&g_managerLock); }
    ~ExclusiveHold() { pthread_rwlock_unlock(&g_managerLock); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
};

void giveBack(GXMemNode* node) {
    if (node != nullptr && node->pool != nullptr) {
        node->pool->gx_free(node);
    }
}

void replaceManager(GX::GX_AVManager* next) {
    GX::GX_AVManager* previous = nullptr;
    {
        ExclusiveHold hold;
        previous = g_manager;
        g_manager = next;
    }
    delete previous;
}

// Caller holds g_control.
void fillCounts(const GX::GX_AVManager* manager, GXAV_Counts* counts);

// counts (may be null) receives the final counts of the recording stopped.
int stopCurrentLocked(GXAV_Counts* counts = nullptr) {
    if (g_manager == nullptr) {
        return 1;
    }
    // First the manager refuses work and its queues wake any hand-off waiting for room, so the
    // exclusive hold below only waits for hand-offs that are already leaving.
    const int result = g_manager->GX_Stop();
    if (result == 0) {
        return 0;
    }
    if (counts != nullptr) {
        fillCounts(g_manager, counts);
    }
    replaceManager(nullptr);
    return result;
}

// Stops the current recording and opens the next one (prepared by prepare before it opens).
// A manager that failed to open stays current until the next stop or init releases it.
int openRecording(GX_MovieInfo& info, int* cause,
                  const std::function<void(GX::GX_AVManager*)>& prepare, char* errorText,
                  int errorTextSize) {
    std::lock_guard<std::mutex> control(g_control);
    if (stopCurrentLocked() == 0) {
        return 0;
    }
    auto* manager = new GX::GX_AVManager();
    prepare(manager);
    const bool opened = manager->open(&info, errorText, errorTextSize);
    if (!opened && cause != nullptr) {
        *cause = manager->openCause();
    }
    replaceManager(manager);
    return opened ? 1 : 0;
}

int handOff(GXMemNode* node, bool block, bool video) {
    SharedHold hold;
    if (g_manager != nullptr && g_manager->is_Working()) {
        const bool queued =
            video ? g_manager->GX_writeVideo(node) : g_manager->GX_writeAudio(node, block);
        return queued ? 1 : 0;
    }
    giveBack(node);
    return 0;
}

void fillCounts(const GX::GX_AVManager* manager, GXAV_Counts* counts) {
    *counts = GXAV_Counts{};
    if (manager == nullptr) {
        return;
    }
    const GX::GX_EncodeCounters& c = manager->counters();
    counts->framesHandedIn = static_cast<long long>(c.handedIn.load());
    counts->framesEncoded = static_cast<long long>(c.encoded.load());
    counts->skippedBusy = static_cast<long long>(c.busy());
    counts->skippedLate = static_cast<long long>(c.skippedLate.load());
    counts->beyondRate = static_cast<long long>(c.beyondRate.load());
    counts->repeated = static_cast<long long>(c.repeated.load());
    counts->audioBlocks = static_cast<long long>(c.audioBlocks.load());
    counts->audioLost = static_cast<long long>(c.audioLost.load());
}

}  // namespace

extern "C" {

bool GXAV_VideoQueueHasRoom() {
    SharedHold hold;
    if (g_manager == nullptr) {
        return true;  // nothing waits: a frame handed in now is given back
    }
    return g_manager->is_Working() && g_manager->videoQueueHasRoom();
}

int GXAV_GetCounts(void* /*caller*/, int /*reserved*/, GXAV_Counts* counts) {
    if (counts == nullptr) {
        return 0;
    }
    SharedHold hold;
    fillCounts(g_manager, counts);
    return g_manager != nullptr ? 1 : 0;
}

int GXAV_GetRecordingCounts(void* recording, GXAV_Counts* counts) {
    if (counts == nullptr) {
        return 0;
    }
    fillCounts(static_cast<GX::GX_AVManager*>(recording), counts);
    return recording != nullptr ? 1 : 0;
}

int GXAV_init(void* /*caller*/, int /*reserved*/, int /*reserved2*/, GX_MovieInfo info,
              char* errorText, int errorTextSize) {
    if (info.save_path[0] == '\0') {
        return 0;
    }
    return openRecording(info, nullptr, [](GX::GX_AVManager*) {}, errorText, errorTextSize);
}

int GXAV_initFile(void* /*caller*/, int /*reserved*/, GX_MovieInfo info, const char* path,
                  int overwrite, long long reserveBytes, int* cause, char* errorText,
                  int errorTextSize) {
    if (cause != nullptr) {
        *cause = 0;
    }
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    return openRecording(
        info, cause,
        [&](GX::GX_AVManager* manager) {
            manager->setFileTarget(path, overwrite != 0, reserveBytes);
        },
        errorText, errorTextSize);
}

void* GXAV_Detach(void* /*caller*/, int /*reserved*/) {
    std::lock_guard<std::mutex> control(g_control);
    GX::GX_AVManager* manager = g_manager;
    if (manager == nullptr) {
        return nullptr;
    }
    // Refuses work and wakes a hand-off waiting for room before the exclusive hold waits for it.
    manager->GX_RequestStop();
    ExclusiveHold hold;
    g_manager = nullptr;
    return manager;
}

int GXAV_Finish(void* recording, char* problem, int problemSize) {
    return GXAV_FinishCounted(recording, problem, problemSize, nullptr);
}

int GXAV_FinishCounted(void* recording, char* problem, int problemSize, GXAV_Counts* counts) {
    auto* manager = static_cast<GX::GX_AVManager*>(recording);
    if (counts != nullptr) {
        *counts = GXAV_Counts{};
    }
    if (manager == nullptr) {
        copyText(problem, problemSize, "no recording");
        return 0;
    }
    // A file target's stop does not give up; a network target's has its own bounds.
    while (manager->GX_Stop() == 0) {
    }
    if (counts != nullptr) {
        fillCounts(manager, counts);
    }
    const bool complete = manager->fileComplete();
    copyText(problem, problemSize, complete ? std::string() : manager->fileProblem());
    delete manager;
    return complete ? 1 : 0;
}

void GXAV_Start(void* /*caller*/, int /*reserved*/) {
    std::lock_guard<std::mutex> control(g_control);
    if (g_manager != nullptr) {
        g_manager->GX_Start();
    }
}

void GXAV_Pause(void* /*caller*/, int /*reserved*/) {
    std::lock_guard<std::mutex> control(g_control);
    if (g_manager != nullptr) {
        g_manager->GX_Pause();
    }
}

void GXAV_Resume(void* /*caller*/, int /*reserved*/) {
    std::lock_guard<std::mutex> control(g_control);
    if (g_manager != nullptr) {
        g_manager->GX_Resume();
    }
}

int GXAV_Stop(void* /*caller*/, int /*reserved*/) {
    std::lock_guard<std::mutex> control(g_control);
    return stopCurrentLocked();
}

int GXAV_StopCounted(void* /*caller*/, int /*reserved*/, GXAV_Counts* counts) {
    std::lock_guard<std::mutex> control(g_control);
    return stopCurrentLocked(counts);
}

int GXAV_EncodeVideoFrame(void* /*caller*/, int /*reserved*/, GXMemNode* node, bool block) {
    return handOff(node, block, true);
}

int GXAV_EncodeAudioFrame(void* /*caller*/, int /*reserved*/, GXMemNode* node, bool block) {
    return handOff(node, block, false);
}

void GXAV_Audio_Faster_than_Video(void* /*caller*/, int /*reserved*/, double seconds) {
    std::lock_guard<std::mutex> control(g_control);
    if (g_manager != nullptr) {
        g_manager->setAudioAhead(seconds);
    }
}

}  // extern "C"
