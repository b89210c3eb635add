/*
 * Enforces the address rule on every request made through PolicyAccessManager. createRequest
 * checks the URL with TransportPolicy::allowed. A refused request gets a RefusedReply that never
 * touches the network. An accepted one gets the optional extra CA certificates and a redirect
 * hook. refuse_redirects applies the same rule to every redirect target, and also rejects a
 * downgrade from https to http.
 */
#include "TransportPolicy.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

// There is no DNS lookup: any name other than "localhost" fails the address parse, yields a null
// address and counts as not loopback.
bool is_loopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The reply to a refused request: finished with an error from the start, never on the network.
class RefusedReply : public QNetworkReply {
public:
    // The manager is the parent, so a refused reply is cleaned up like a real one.
    RefusedReply(QNetworkAccessManager* manager, QNetworkAccessManager::Operation op,
                 const QNetworkRequest& request, const QString& why)
        : QNetworkReply(manager) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        // After open(), which clears the error text.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(QNetworkReply::ProtocolInvalidOperationError, why);
        setFinished(true);
        // Signals as a real reply sends them, once the caller has had the chance to connect.
        QTimer::singleShot(0, this, [this, manager] {
            emit errorOccurred(error());
            emit finished();
            // This is the signal that quits Http::wait_for's loop and sets Http's done flag.
            emit manager->finished(this);
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // Reading always returns -1, so a read loop over this reply stops at once.
    qint64 readData(char*, qint64) override { return -1; }
};

}  // namespace

bool TransportPolicy::allowed(const QUrl& url, QString* why) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") && !url.host().isEmpty())
        return true;
    if (scheme == QLatin1String("http") && is_loopback(url.host()))
        return true;
    if (why) {
        *why = scheme == QLatin1String("http")
                   ? QStringLiteral("insecure address refused: plain http:// to %1 (only https:// "
                                    "or a loopback address)")
                         .arg(url.host())
                   : QStringLiteral("insecure address refused: %1 (only https://)")
                         .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    }
    return false;
}

PolicyAccessManager::PolicyAccessManager(Log log, QObject* parent)
    : QNetworkAccessManager(parent), m_log(std::move(log)) {}

void PolicyAccessManager::say(const QString& line) const {
    qWarning("Kestrova: %s", qUtf8Printable(line));
    if (m_log)
        m_log(line);
}

QNetworkReply* PolicyAccessManager::createRequest(Operation op, const QNetworkRequest& original,
                                                  QIODevice* outgoingData) {
    QString why;
    if (!TransportPolicy::allowed(original.url(), &why)) {
        say(why);
        return new RefusedReply(this, op, original, why);
    }
    QNetworkRequest request(original);
    // Every redirect is checked here before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // The environment is read for each request, so the variable can change between requests.
    const QString caFile = qEnvironmentVariable(TransportPolicy::kCaFileVariable);
    if (!caFile.isEmpty() && request.url().scheme().compare(QLatin1String("https"),
                                                            Qt::CaseInsensitive) == 0) {
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile));
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    refuse_redirects(reply);
    return reply;
}

void PolicyAccessManager::refuse_redirects(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl& target) {
        QString why;
        if (TransportPolicy::allowed(target, &why) &&
            !(reply->url().scheme() == QLatin1String("https") &&
              target.scheme() != QLatin1String("https"))) {
            emit reply->redirectAllowed();
            return;
        }
        if (why.isEmpty())
            why = QStringLiteral("insecure address refused: a redirect from https:// to http://");
        say(QStringLiteral("redirect refused: ") + why);
        // The property is set before abort, so that on_finished in FileDownload finds the reason
        // when the reply reports.
        reply->setProperty(TransportPolicy::kRefusalProperty, why);
        reply->abort();
    });
}
