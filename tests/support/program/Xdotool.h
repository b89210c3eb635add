#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

// The user's hands on a private X server: pointer and keyboard through xdotool (XTEST), so the
// program gets the same events a person's mouse and keyboard produce. Each call is bounded: an
// xdotool that hangs is killed by its PID and the call fails.
// Used from the test thread only.
class Xdotool {
public:
    explicit Xdotool(const QString& display) : m_display(display) {}

    bool click(const QPoint& at) const;
    // Hovers at `from`, holds the left button, moves to `to` in steps and lets go.
    bool drag(const QPoint& from, const QPoint& to) const;
    // A key combination in xdotool's names, e.g. "ctrl+F1", "Return".
    bool key(const QString& combination) const;
    bool type(const QString& text) const;
    // Ids of visible windows whose name matches the regular expression.
    QStringList windows(const QString& nameRegex) const;
    // Any xdotool command; true when it succeeded, its output in *out.
    bool run(const QStringList& arguments, QString* out = nullptr) const;
    // What the last xdotool that failed said.
    const QString& error() const { return m_error; }

private:
    static constexpr int kLimitMs = 30000;
    QString m_display;
    mutable QString m_error;
};
