#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <functional>

class QUrl;

// Where requests may go: https:// anywhere, plain http:// only to a loopback address
// (127.0.0.0/8, ::1, "localhost"; the tests' servers), nothing else (no file://, no ftp://).
// A refused address never reaches the network: its reply finishes with an error that names the
// cause, and a log line says so. Redirects are held to the same rule.
namespace TransportPolicy {

// False with the reason in *why ("insecure address refused: ...") for an address that must not
// be used.
bool allowed(const QUrl& url, QString* why = nullptr);

// $KESTROVA_CA_FILE: PEM certificates trusted in addition to the system's (tests' own HTTPS
// servers); read when set, unused otherwise.
constexpr const char* kCaFileVariable = "KESTROVA_CA_FILE";

// A reply whose redirect was refused carries the reason in this property (its own error then
// only says it was cancelled).
constexpr const char* kRefusalProperty = "kestrova_refusal";

}  // namespace TransportPolicy

// An access manager that applies TransportPolicy to every request it makes.
// Used on the thread that owns it, like any QNetworkAccessManager; `log` may be called on it.
class PolicyAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& line)>;
    PolicyAccessManager(Log log, QObject* parent);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    void refuse_redirects(QNetworkReply* reply);
    void say(const QString& line) const;

    Log m_log;
};
