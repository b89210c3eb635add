/*
 * Picks the screen grabber kind. A recognised command-line value wins, then a recognised setting;
 * otherwise a Wayland display or session type selects the portal and anything else selects X11.
 * The reason string records which rule decided.
 */
#include "CaptureChoice.h"

namespace {

bool named(const QString& value, CaptureChoice::Kind* kind) {
    if (value == QLatin1String("x11"))
        *kind = CaptureChoice::Kind::X11;
    else if (value == QLatin1String("portal"))
        *kind = CaptureChoice::Kind::Portal;
    else
        return false;
    return true;
}

}  // namespace

CaptureChoice CaptureChoice::choose(const QString& commandLine, const QString& setting,
                                    const QByteArray& waylandDisplay,
                                    const QByteArray& sessionType) {
    CaptureChoice choice;
    // Values are trimmed and lowercased, so " Portal " counts, while an empty or unknown value
    // falls through to the next rule.
    if (named(commandLine.trimmed().toLower(), &choice.kind)) {
        choice.reason = QStringLiteral("--capture");
    } else if (named(setting.trimmed().toLower(), &choice.kind)) {
        choice.reason = QStringLiteral("setting");
    } else if (!waylandDisplay.isEmpty() || sessionType == "wayland") {
        choice.kind = Kind::Portal;
        choice.reason = QStringLiteral("Wayland session");
    } else {
        choice.kind = Kind::X11;
        choice.reason = QStringLiteral("X11 session");
    }
    return choice;
}

CaptureChoice CaptureChoice::choose(const QString& commandLine, const QString& setting) {
    return choose(commandLine, setting, qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
}

QString CaptureChoice::logLine() const {
    return QStringLiteral("screen capture: %1 (%2)").arg(name(), reason);
}
