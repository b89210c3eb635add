/*
 * Judges from the environment whether a display can be opened before the application object
 * exists. While a guard object lives, it replaces Qt's message handler so that a fatal message
 * prints a diagnostic and exits with status 3 instead of aborting. Every other message is passed
 * on to the previous handler, or to stderr when there is none.
 */
#include "DisplayPreflight.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {

// The handler that was installed before the guard; the destructor puts it back.
QtMessageHandler previous_handler = nullptr;

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (previous_handler)
            previous_handler(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    std::fprintf(stderr,
                 "Kestrova: --record could not open the display (DISPLAY='%s', "
                 "WAYLAND_DISPLAY='%s'): %s\n",
                 qgetenv("DISPLAY").constData(), qgetenv("WAYLAND_DISPLAY").constData(),
                 qPrintable(text));
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, so Qt's own abort path never runs after
    // this message.
    std::_Exit(DisplayPreflight::kExitCode);
}

}  // namespace

QString DisplayPreflight::missing() {
    // A platform chosen explicitly (offscreen, a named display) is the caller's decision.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QString();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("--record needs a display to capture, but neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set (on a machine without a screen, start "
                              "one first, e.g. Xvfb :99 & export DISPLAY=:99).");
    return QString();
}

DisplayPreflight::DisplayPreflight() {
    previous_handler = qInstallMessageHandler(on_message);
}

DisplayPreflight::~DisplayPreflight() {
    qInstallMessageHandler(previous_handler);
    previous_handler = nullptr;
}
