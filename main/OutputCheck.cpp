/*
 * Checks that a recording's output can work before it starts: the folder's existence and write
 * access when it saves a file, otherwise a TCP connection to the stream's server. The result goes
 * to a one-shot callback, always later through the event loop, and report lets only the first of
 * connect, error and timeout through, aborting the socket.
 */
#include "OutputCheck.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "RecordRequest.h"

namespace {

constexpr int kConnectLimitMs = 5000;
constexpr quint16 kRtmpPort = 1935;

}  // namespace

OutputCheck::OutputCheck(QObject* parent) : QObject(parent) {}

QString OutputCheck::folder_problem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("the folder %1 does not exist.").arg(folder);
    if (!info.isWritable())
        return QStringLiteral("the folder %1 is not writable.").arg(folder);
    return QString();
}

void OutputCheck::run(const RecordRequest& request, Done done) {
    m_done = std::move(done);
    // With a file the recording starts whatever the server does: a stream beside it is tried
    // again while the file goes on.
    if (request.saves()) {
        const QString problem = folder_problem(request.folder);
        // A zero timer delivers the answer after run returns, the same as on the socket path.
        QTimer::singleShot(0, this, [this, problem] { report(problem); });
        return;
    }
    const QUrl url(request.liveUrl);
    const QString where = QStringLiteral("%1:%2").arg(url.host()).arg(url.port(kRtmpPort));
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] { report(QString()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this, where] {
        report(QStringLiteral("no RTMP server accepts connections at %1 (%2).")
                   .arg(where, m_socket->errorString()));
    });
    QTimer::singleShot(kConnectLimitMs, this, [this, where] {
        report(QStringLiteral("the RTMP server at %1 did not answer within %2 s.")
                   .arg(where)
                   .arg(kConnectLimitMs / 1000));
    });
    m_socket->connectToHost(url.host(), url.port(kRtmpPort));
}

void OutputCheck::report(const QString& problem) {
    if (!m_done)
        return;
    // Moving the callback out first makes any later connect, error or timeout return at the check
    // above.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (m_socket)
        m_socket->abort();
    done(problem);
}
