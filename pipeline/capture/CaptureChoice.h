#pragma once

#include <QByteArray>
#include <QString>

// Which grabber records the screen: the desktop's screen-cast portal on a Wayland session, the X
// root window otherwise. The command line (--capture) wins over the setting, the setting over
// the session. A pure function of its inputs; any thread.
struct CaptureChoice {
    enum class Kind { X11, Portal };

    Kind kind = Kind::X11;
    QString reason;  // why, for the log

    // commandLine and setting: "x11", "portal", or anything else for "not chosen".
    static CaptureChoice choose(const QString& commandLine, const QString& setting,
                                const QByteArray& waylandDisplay, const QByteArray& sessionType);
    // From this process's environment.
    static CaptureChoice choose(const QString& commandLine, const QString& setting);

    QString name() const { return kind == Kind::Portal ? QStringLiteral("portal") : QStringLiteral("x11"); }
    // "screen capture: portal (Wayland session)"
    QString logLine() const;
};
