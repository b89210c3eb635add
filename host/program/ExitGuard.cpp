#include "ExitGuard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "TZMain.h"

namespace {

std::atomic<TZMain*> g_host{nullptr};
std::atomic<bool> g_scripted{false};
// Qt ends a program that lost its display with status 1.
std::atomic<int> g_status{1};

void finish_on_exit() {
    TZMain* host = g_host.exchange(nullptr);
    if (!host)
        return;
    std::fputs("Kestrova: the program is ending without its exit sequence (was the display "
               "lost?); finishing the recording ...\n",
               stderr);
    std::fflush(stderr);
    // Only the encoder's library is used: Qt is being torn down, and an event processed now would
    // call exit() a second time.
    host->send_msg("KSEncode", "FINISH_AT_EXIT", nullptr);
    if (g_scripted) {
        std::fputs("Kestrova: the output failed while recording: the program lost its display; "
                   "the file was finished up to that moment.\n",
                   stderr);
    }
    std::fflush(stderr);
    std::fflush(stdout);
    // The rest of the teardown (Qt's, the plug-ins') would run over threads still running.
    _exit(g_scripted ? ExitGuard::kScriptedStatus : g_status.load());
}

}  // namespace

void ExitGuard::install(TZMain* host, bool scripted) {
    g_scripted = scripted;
    if (g_host.exchange(host) == nullptr)
        std::atexit(&finish_on_exit);
}

void ExitGuard::disarm() {
    g_host = nullptr;
}
