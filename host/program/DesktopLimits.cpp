/*
 * Prints at most two notes about what this desktop lacks, each on stderr with a "Kestrova: "
 * prefix and also in the host's log when it has one. Neither check changes any state.
 */
#include "DesktopLimits.h"

#include <QGuiApplication>
#include <QString>
#include <QSystemTrayIcon>
#include <cstdio>

#include "ILog.h"
#include "TZMain.h"

namespace {

// Flushes at once so the line shows even if the process ends soon after; the log copy is skipped
// while host->m_log is still null.
void say(TZMain* host, const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    std::fprintf(stderr, "Kestrova: %s\n", utf8.constData());
    std::fflush(stderr);
    if (host->m_log)
        host->m_log->log(utf8.constData());
}

}  // namespace

void DesktopLimits::report(TZMain* host) {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        say(host, QStringLiteral("desktop: Wayland; the desktop places windows itself (mini mode "
                                 "keeps its size, not its corner) and decides about global keys "
                                 "(see the settings panel); 'kestrova --start-pause', 'kestrova "
                                 "--stop' and 'kestrova --status' control the program from "
                                 "anywhere"));
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        say(host, QStringLiteral("desktop: no system tray; a minimised window stays on the task "
                                 "bar and the program runs on"));
}
