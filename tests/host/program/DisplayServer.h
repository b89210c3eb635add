#pragma once

#include <QProcess>
#include <QString>

// A private X server (Xvfb, 1920 × 1080 × 24) on a display number it picks itself
// (-displayfd). Killed by its PID when the object goes, also when a test fails.
class DisplayServer {
public:
    DisplayServer();
    ~DisplayServer();

    bool running() const { return !m_display.isEmpty(); }
    // ":<n>", or empty when the server did not start.
    QString display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
};
