#include "TZFatal.h"

#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "TZDisplay.h"

namespace {

std::atomic<TZFatal::Handler> g_handler{nullptr};

}  // namespace

void TZFatal::fail(const QString& check, const QString& detail) {
    Handler handler = g_handler.load();
    if (!handler)
        handler = &TZFatal::default_handler;
    handler(check, detail);
    // A handler that returns would let start-up go on with a partial set of modules.
    std::abort();
}

TZFatal::Handler TZFatal::set_handler(Handler handler) {
    return g_handler.exchange(handler);
}

QString TZFatal::message(const QString& check, const QString& detail) {
    return QStringLiteral("Kestrova: start-up check \"%1\" failed: %2").arg(check, detail);
}

void TZFatal::default_handler(const QString& check, const QString& detail) {
    const QString text = message(check, detail);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (TZDisplay::can_show_dialogs())
        QMessageBox::critical(nullptr, QStringLiteral("Kestrova"), text);
    // _Exit: the plug-ins and the application object are half set up; running static destructors
    // over them could crash and hide the exit code. Log lines are already on disk (each write
    // closes its file).
    std::fflush(nullptr);
    std::_Exit(kExitCode);
}
