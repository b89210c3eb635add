/*
 * Registers an atexit handler that, while a host is installed, stops the encoder and waits for the
 * file; disarm empties the host so a normal exit skips it.
 */
#include "ExitGuard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "TZMain.h"

namespace {

std::atomic<TZMain*> g_host{nullptr};
std::atomic<bool> g_scripted{false};

void finish_on_exit() {
    // exchange empties the slot, so any later run of the handler finds nothing to do.
    TZMain* host = g_host.exchange(nullptr);
    if (!host)
        return;
    std::fputs("Kestrova: the program is ending without its exit sequence (was the display "
               "lost?); finishing the recording ...\n",
               stderr);
    std::fflush(stderr);
    host->send_msg("KSEncode", "STOP", nullptr);
    host->send_msg("KSEncode", "WAIT_FINISHED", nullptr);
    if (g_scripted) {
        std::fputs("Kestrova: the output failed while recording: the program lost its display; "
                   "the file was finished up to that moment.\n",
                   stderr);
        std::fflush(stderr);
        std::fflush(stdout);
        // _exit skips the remaining exit handlers and hands the scripted status to the caller.
        _exit(ExitGuard::kScriptedStatus);
    }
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
