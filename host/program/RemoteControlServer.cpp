/*
 * Serves the remote-control socket. Each unanswered connection has a Client entry in m_clients,
 * keyed by its socket, holding a deadline timer and the bytes buffered so far. accept checks the
 * peer's user id and the client count, arms the timer and hooks the socket's signals. read feeds
 * the buffer to parse, then waits, refuses the request, or asks the handler. answer drops the
 * entry and hands the socket to closeWith, which writes the reply and deletes the socket once it
 * is disconnected.
 */
#include "RemoteControlServer.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "RemoteControlSocket.h"

using RemoteControlProtocol::Request;

RemoteControlServer::RemoteControlServer(Handler handler, Logger logger, QObject* parent)
    : QObject(parent),
      m_handler(std::move(handler)),
      m_log(std::move(logger)),
      m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &RemoteControlServer::accept);
}

// Removes the socket file on teardown; fullServerName is empty when listen never succeeded, so
// nothing is removed then.
RemoteControlServer::~RemoteControlServer() {
    const QString path = m_server->fullServerName();
    m_server->close();
    if (!path.isEmpty())
        QLocalServer::removeServer(path);
}

bool RemoteControlServer::listen(const QString& socketPath, QString* error) {
    if (!RemoteControlSocket::prepareFolder(error))
        return false;
    // This process holds the single-instance lock, so a socket file left here is a dead one's.
    QLocalServer::removeServer(socketPath);
    // Restricts access to the socket file to the same user, in addition to the private folder and
    // the per-peer uid check.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(socketPath, m_server->errorString());
        return false;
    }
    return true;
}

QString RemoteControlServer::socketPath() const {
    return m_server->fullServerName();
}

void RemoteControlServer::accept() {
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        // peerUid gives -1 when the uid cannot be read, which never equals the process's uid, so
        // such peers are refused too.
        const long long uid = RemoteControlSocket::peerUid(int(client->socketDescriptor()));
        if (uid != static_cast<long long>(::getuid())) {
            m_log(QStringLiteral("remote control: refused a connection from uid %1").arg(uid));
            // A refused peer is never added to m_clients, so nothing it sends is read; it gets one
            // error line and is closed.
            closeWith(client, RemoteControlProtocol::errorAnswer(
                                  QStringLiteral("only the user who runs Kestrova may control it")));
            continue;
        }
        // Past the limit the socket is aborted without an answer.
        if (m_clients.size() >= kMaxClients) {
            m_log(QStringLiteral("remote control: too many connections, one dropped"));
            client->abort();
            client->deleteLater();
            continue;
        }
        // Parenting the timer to the socket frees it with the socket; answer and forget delete it
        // earlier when the client ends first.
        auto* deadline = new QTimer(client);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, client] {
            m_log(QStringLiteral("remote control: a client sent no whole request in time"));
            answer(client, RemoteControlProtocol::errorAnswer(QStringLiteral("request timed out")));
        });
        deadline->start(kClientTimeoutMs);
        // The entry is added before the signals are connected, so the first read below finds it.
        m_clients.insert(client, Client{deadline, QByteArray()});
        connect(client, &QLocalSocket::readyRead, this, [this, client] { read(client); });
        connect(client, &QLocalSocket::disconnected, this, [this, client] { forget(client); });
        read(client);  // bytes may have come with the connection
    }
}

void RemoteControlServer::read(QLocalSocket* client) {
    const auto found = m_clients.find(client);
    if (found == m_clients.end())
        return;
    // Never more than one byte past the limit is kept: enough to tell "too long".
    QByteArray& received = found->received;
    // Example: with 10 bytes buffered at most 55 more are read, so the buffer never exceeds 65
    // bytes. At 65 bytes with no newline, parse refuses the request as too long.
    received += client->read(RemoteControlProtocol::kMaxRequestBytes + 1 - received.size());
    const Request request = RemoteControlProtocol::parse(received);
    switch (request.outcome) {
    case Request::Outcome::NeedMore:
        return;
    case Request::Outcome::Invalid:
        m_log(QStringLiteral("remote control: refused a request: %1").arg(request.error));
        answer(client, RemoteControlProtocol::errorAnswer(request.error));
        return;
    case Request::Outcome::Complete:
        // The handler runs synchronously on this thread, and its bytes are sent back as the answer
        // unchanged.
        answer(client, m_handler(request.command));
        return;
    }
}

void RemoteControlServer::answer(QLocalSocket* client, const QByteArray& text) {
    // Makes a second answer a no-op, for example a timeout that fires after a reply was already
    // sent.
    if (!m_clients.contains(client))
        return;
    // take removes the entry, and deleting the timer cancels a timeout that has not fired yet.
    delete m_clients.take(client).deadline;
    // Nothing more is read from this client; the write finishes from the event loop.
    disconnect(client, &QLocalSocket::readyRead, this, nullptr);
    closeWith(client, text);
}

// Also used for refused peers, which never had an entry.
void RemoteControlServer::closeWith(QLocalSocket* client, const QByteArray& text) {
    client->write(text);
    client->disconnectFromServer();
    // The disconnection may have happened inside the call already.
    if (client->state() == QLocalSocket::UnconnectedState)
        client->deleteLater();
    else
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
}

// For a client already answered, take finds no entry and returns a value-initialized Client, whose
// null deadline makes the delete do nothing.
void RemoteControlServer::forget(QLocalSocket* client) {
    delete m_clients.take(client).deadline;
    client->deleteLater();
}
