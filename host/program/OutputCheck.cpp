#include "OutputCheck.h"

#include <cerrno>

#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "GX_FileOutput.h"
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

QString OutputCheck::file_problem(const QString& path, bool overwrite) {
    const QByteArray utf8 = path.toUtf8();
    // Opened (and left as it was) the way the recording will open it, so any cause the file
    // system has (a folder of that name, /proc, no permission, a name too long) shows now.
    const int cause = GX::GX_FileOutput::probe(std::string(utf8.constData(), size_t(utf8.size())),
                                               overwrite);
    if (cause == 0)
        return QString();
    if (cause == EEXIST)
        return QStringLiteral("%1 exists already; give --overwrite to replace it.").arg(path);
    return QStringLiteral("cannot write %1: %2.")
        .arg(path, QString::fromUtf8(GX::fileErrorText(cause).c_str()));
}

void OutputCheck::run(const RecordRequest& request, Done done) {
    m_done = std::move(done);
    // With a file the recording starts whatever the server does: a stream beside it is tried
    // again while the file goes on.
    if (request.saves()) {
        QString problem = folder_problem(request.folder);
        if (problem.isEmpty())
            problem = file_problem(request.output_path(), request.overwrite);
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
    Done done = std::move(m_done);
    m_done = nullptr;
    if (m_socket)
        m_socket->abort();
    done(problem);
}
