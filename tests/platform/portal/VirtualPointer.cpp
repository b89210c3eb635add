/*
 * Drives the pointer helper over a line protocol: the constructor waits for its "ready", send
 * writes one command and blocks until a reply line comes, and move, click and drag are built from
 * send, with short pauses so clients can react between events.
 */
#include "VirtualPointer.h"

#include <QThread>

namespace {
constexpr int kAnswerMs = 10000;
// Steps of a drag: a widget that follows the pointer sees it move, not jump.
constexpr int kDragSteps = 8;
}  // namespace

VirtualPointer::VirtualPointer(const QProcessEnvironment& desktop) {
    m_process.setProcessEnvironment(desktop);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(KS_VIRTUAL_POINTER_PATH), {});
    // Without "ready" the problem is set, which makes every later send fail at once.
    if (!m_process.waitForReadyRead(kAnswerMs) || m_process.readLine().trimmed() != "ready")
        m_problem = QStringLiteral("the virtual pointer did not come up");
    // Clients bind the seat's new pointer when the desktop announces it; give them that moment.
    QThread::msleep(300);
}

VirtualPointer::~VirtualPointer() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool VirtualPointer::send(const QByteArray& line) {
    if (!m_problem.isEmpty() || m_process.state() != QProcess::Running)
        return false;
    m_process.write(line + '\n');
    // Waits in 10-second slices until a whole reply line arrives; a silent helper makes the call
    // return false.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kAnswerMs))
            return false;
    }
    return m_process.readLine().trimmed() == "ok";
}

bool VirtualPointer::move(const QPoint& to) {
    return send(QStringLiteral("move %1 %2").arg(to.x()).arg(to.y()).toLatin1());
}

bool VirtualPointer::click(const QPoint& at) {
    const bool done = move(at) && send("press") && send("release");
    QThread::msleep(100);
    return done;
}

bool VirtualPointer::drag(const QPoint& from, const QPoint& to) {
    if (!move(from) || !send("press"))
        return false;
    QThread::msleep(100);
    for (int i = 1; i <= kDragSteps; ++i) {
        // The last step, where i equals kDragSteps, lands exactly on the target; for example (0,0)
        // to (80,0) moves through 10, 20, … 80.
        if (!move(from + (to - from) * i / kDragSteps))
            return false;
        QThread::msleep(30);
    }
    const bool released = send("release");
    QThread::msleep(100);
    return released;
}
