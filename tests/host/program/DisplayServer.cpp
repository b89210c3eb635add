/*
 * Starts a private Xvfb. "-displayfd 1" makes the server print the display number it chose on its
 * standard output, which is read here. The destructor ends the process by its PID.
 */
#include "DisplayServer.h"

#include <signal.h>

DisplayServer::DisplayServer() {
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("+extension"),
                  QStringLiteral("MIT-SHM")});
    if (!m_xvfb.waitForStarted(10000))
        return;
    // The server writes its display number, then a line end, once it accepts clients.
    QByteArray answer;
    // Each wait is bounded to 20 s, so a server that never prints leaves the display empty and
    // running() false.
    while (!answer.contains('\n') && m_xvfb.waitForReadyRead(20000))
        answer += m_xvfb.readAllStandardOutput();
    const QByteArray number = answer.trimmed();
    if (!number.isEmpty())
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
}

DisplayServer::~DisplayServer() {
    if (m_xvfb.processId() > 0) {
        ::kill(static_cast<pid_t>(m_xvfb.processId()), SIGTERM);
        // SIGKILL follows only when SIGTERM has not ended the server within 5 s.
        if (!m_xvfb.waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(m_xvfb.processId()), SIGKILL);
            m_xvfb.waitForFinished(5000);
        }
    }
}
