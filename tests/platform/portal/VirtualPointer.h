#pragma once

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The mouse of the headless Wayland desktop: runs ks_virtual_pointer on it and moves, presses
// and releases through the desktop itself, as a user's mouse would. Each call returns once
// the desktop has taken the event. Used from the test thread only.
class VirtualPointer {
public:
    explicit VirtualPointer(const QProcessEnvironment& desktop);
    ~VirtualPointer();

    // Empty when the pointer exists; otherwise why not.
    QString problem() const { return m_problem; }
    bool move(const QPoint& to);
    bool click(const QPoint& at);
    // Presses at `from`, moves there in steps, releases.
    bool drag(const QPoint& from, const QPoint& to);

private:
    bool send(const QByteArray& line);

    QProcess m_process;
    QString m_problem;
};
