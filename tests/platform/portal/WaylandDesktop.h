#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The headless Wayland desktop of tests/support/servers/wayland_desktop.sh in a temporary folder, with
// the moving counter (ks_moving_counter) on its screen. Everything is stopped by PID when the
// object goes, also when a test fails.
class WaylandDesktop {
public:
    // options: passed to the script (e.g. --chooser); the counter's squares at (x, y).
    explicit WaylandDesktop(const QStringList& options = {}, int counterX = 128,
                            int counterY = 96);
    ~WaylandDesktop();

    // Empty when it runs; otherwise what failed.
    QString problem() const { return m_problem; }
    // What a client of this desktop needs (no DISPLAY), on Qt's Wayland platform.
    QProcessEnvironment environment() const;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString readFile(const QString& name) const;
    // Runs a command on the desktop's buses; its standard output.
    QString run(const QString& program, const QStringList& arguments) const;

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_counter;
    QString m_problem;
};
