#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "RemoteControlProtocol.h"

class QLocalServer;
class QLocalSocket;
class QTimer;

// Listens on the remote-control socket and answers each connection's one request through the
// handler. Never blocks: requests are read as they arrive, a request is cut off at
// kMaxRequestBytes, a client that has not sent a whole request within kClientTimeoutMs is
// dropped, and at most kMaxClients talk at once. A peer of another user id is refused
// (SO_PEERCRED) before anything it sends is read. Garbage gets an error answer and changes
// nothing. GUI thread only (the handler runs there too).
class RemoteControlServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<QByteArray(RemoteControlProtocol::Command)>;
    // Reports one line for the log (refused peers, dropped clients, listening or not).
    using Logger = std::function<void(const QString&)>;

    static constexpr int kClientTimeoutMs = 3000;
    static constexpr int kMaxClients = 8;

    RemoteControlServer(Handler handler, Logger logger, QObject* parent = nullptr);
    ~RemoteControlServer() override;

    // Prepares the private folder and listens at socketPath; false with the reason otherwise.
    bool listen(const QString& socketPath, QString* error);
    QString socketPath() const;

private:
    void accept();
    void read(QLocalSocket* client);
    void answer(QLocalSocket* client, const QByteArray& text);
    void forget(QLocalSocket* client);
    // Writes the last bytes, closes once they are out and deletes the socket afterwards.
    void closeWith(QLocalSocket* client, const QByteArray& text);

    Handler m_handler;
    Logger m_log;
    QLocalServer* m_server;
    struct Client {
        QTimer* deadline;
        QByteArray received;  // at most kMaxRequestBytes + 1
    };
    QHash<QLocalSocket*, Client> m_clients;
};
