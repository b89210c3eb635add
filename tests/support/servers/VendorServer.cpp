#include "VendorServer.h"

#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <csignal>

VendorServer::VendorServer() : m_pid(-1), m_port(0) {}

VendorServer::~VendorServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool VendorServer::start_tls(QString* error) {
    // A certificate of its own for 127.0.0.1 and localhost, which the test (and the programs it
    // starts, through KESTROVA_CA_FILE) trusts.
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                   "-keyout", key, "-out", cert});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make a certificate: ") +
                 QString::fromUtf8(openssl.readAllStandardError());
        return false;
    }
    m_cert = cert;
    m_key = key;
    return start(error);
}

bool VendorServer::start(QString* error) {
    const QByteArray script = qgetenv("KESTROVA_SOURCE_DIR") + "/tests/support/servers/vendor_server.py";
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const QByteArray cert = QFile::encodeName(m_cert);
    const QByteArray key = QFile::encodeName(m_key);
    m_pid = ::fork();
    if (m_pid == 0) {
        if (cert.isEmpty()) {
            ::execlp("python3", "python3", script.constData(), dir.constData(),
                     static_cast<char*>(nullptr));
        } else {
            ::execlp("python3", "python3", script.constData(), dir.constData(), cert.constData(),
                     key.constData(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    if (m_pid < 0) {
        *error = QStringLiteral("fork failed");
        return false;
    }
    QDeadlineTimer deadline(20000);
    QFile portFile(m_dir.filePath(QStringLiteral("port")));
    while (!deadline.hasExpired()) {
        if (portFile.open(QIODevice::ReadOnly)) {
            m_port = portFile.readAll().trimmed().toInt();
            return m_port > 0;
        }
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            *error = QStringLiteral("vendor_server.py ended early (") + QString::fromUtf8(script) +
                     QLatin1Char(')');
            return false;
        }
        QThread::msleep(20);
    }
    *error = QStringLiteral("vendor_server.py wrote no port");
    return false;
}

QString VendorServer::base_url() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_cert.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(m_port);
}

void VendorServer::set_entry(const QString& endpoint, const QByteArray& entryJson) {
    const QString path = m_dir.filePath(QStringLiteral("answers.json"));
    QJsonObject answers;
    QFile current(path);
    if (current.open(QIODevice::ReadOnly))
        answers = QJsonDocument::fromJson(current.readAll()).object();
    answers.insert(endpoint, QJsonDocument::fromJson(entryJson).object());
    // Written whole and renamed, so the server never reads half a file.
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(answers).toJson());
    file.commit();
}

void VendorServer::answer(const QString& endpoint, const QByteArray& body) {
    answer_mode(endpoint, QStringLiteral("ok"), body);
}

void VendorServer::answer_mode(const QString& endpoint, const QString& mode,
                               const QByteArray& body) {
    QJsonObject entry{{QStringLiteral("mode"), mode},
                      {QStringLiteral("body"), QString::fromUtf8(body)}};
    set_entry(endpoint, QJsonDocument(entry).toJson());
}

void VendorServer::answer_size(const QString& endpoint, qint64 size) {
    QJsonObject entry{{QStringLiteral("mode"), QStringLiteral("ok")},
                      {QStringLiteral("size"), size}};
    set_entry(endpoint, QJsonDocument(entry).toJson());
}

void VendorServer::answer_stream(const QString& endpoint, qint64 size) {
    QJsonObject entry{{QStringLiteral("mode"), QStringLiteral("stream")},
                      {QStringLiteral("size"), size}};
    set_entry(endpoint, QJsonDocument(entry).toJson());
}

void VendorServer::answer_redirect(const QString& endpoint, const QString& location) {
    QJsonObject entry{{QStringLiteral("mode"), QStringLiteral("redirect")},
                      {QStringLiteral("location"), location}};
    set_entry(endpoint, QJsonDocument(entry).toJson());
}

void VendorServer::answer_drip(const QString& endpoint, int intervalMs) {
    QJsonObject entry{{QStringLiteral("mode"), QStringLiteral("drip")},
                      {QStringLiteral("interval"), intervalMs / 1000.0}};
    set_entry(endpoint, QJsonDocument(entry).toJson());
}

void VendorServer::answer_file(const QString& endpoint, const QString& path) {
    QJsonObject entry{{QStringLiteral("mode"), QStringLiteral("ok")},
                      {QStringLiteral("file"), path}};
    set_entry(endpoint, QJsonDocument(entry).toJson());
}

QList<ServerRecord> VendorServer::records() const {
    QList<ServerRecord> result;
    QFile file(m_dir.filePath(QStringLiteral("records.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        ServerRecord r;
        r.method = o.value(QStringLiteral("method")).toString().toUtf8();
        r.path = o.value(QStringLiteral("path")).toString().toUtf8();
        r.contentType = o.value(QStringLiteral("content_type")).toString().toUtf8();
        r.contentLength = o.value(QStringLiteral("content_length")).toString().toUtf8();
        r.body = QByteArray::fromBase64(o.value(QStringLiteral("body")).toString().toLatin1());
        result.append(r);
    }
    return result;
}

QList<ServerRecord> VendorServer::records_for(const QByteArray& part) const {
    QList<ServerRecord> result;
    for (const ServerRecord& r : records()) {
        if (r.path.contains(part))
            result.append(r);
    }
    return result;
}

bool VendorServer::wait_for_records(const QByteArray& part, int count, int ms) const {
    QDeadlineTimer deadline(ms);
    while (records_for(part).size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
