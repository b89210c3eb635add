// The remote-control server on a real local socket in this process: what reaches the handler,
// what is refused, the private folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include "RemoteControlServer.h"
#include "RemoteControlSocket.h"

using RemoteControlProtocol::Command;

namespace {

// Sends `bytes` in pieces (pauseMs apart) and collects what comes back until the server closes.
QByteArray exchange(const QList<QByteArray>& pieces, int pauseMs = 0, int limitMs = 10000) {
    // The server runs in this same thread, so processEvents is what lets it accept, read and
    // answer. Each pass sends the next piece once connected and once pauseMs have passed, then
    // collects any reply.
    QLocalSocket socket;
    socket.connectToServer(RemoteControlSocket::path());
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    qint64 nextAt = 0;
    while (clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (socket.state() == QLocalSocket::ConnectedState && sent < pieces.size() &&
            clock.elapsed() >= nextAt) {
            socket.write(pieces[sent++]);
            socket.flush();
            nextAt = clock.elapsed() + pauseMs;
        }
        received += socket.readAll();
        // The first 50 ms are ignored, so the unconnected state before the connection forms does
        // not end the loop early.
        if (socket.state() == QLocalSocket::UnconnectedState && clock.elapsed() > 50)
            break;
        QThread::msleep(2);
    }
    // Picks up any bytes that arrived with the disconnect.
    return received + socket.readAll();
}

class RemoteControlServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // Every test listens at the same shared socket path.
        ASSERT_TRUE(m_server.listen(RemoteControlSocket::path(), &error)) << error.toStdString();
    }

    QList<Command> m_calls;
    QStringList m_log;
    // The handler records each command it receives and always gives the same answer, and the log
    // callback records each line.
    RemoteControlServer m_server{[this](Command command) {
                                     m_calls << command;
                                     return QByteArray("ok\nstate: idle\n");
                                 },
                                 [this](const QString& line) { m_log << line; }};
};

TEST_F(RemoteControlServerTest, ARequestReachesTheHandlerOnce) {
    EXPECT_EQ(exchange({"stop\n"}), QByteArray("ok\nstate: idle\n"));
    EXPECT_EQ(m_calls, QList<Command>{Command::Stop});
}

TEST_F(RemoteControlServerTest, ARequestInPiecesIsPutTogether) {
    // With 100 ms between pieces, the server must join them into one request and call the handler
    // once.
    EXPECT_EQ(exchange({"sta", "rt-pa", "use\n"}, 100), QByteArray("ok\nstate: idle\n"));
    EXPECT_EQ(m_calls, QList<Command>{Command::StartPause});
}

TEST_F(RemoteControlServerTest, GarbageAndOversizeGetAnErrorAndChangeNothing) {
    // The cases are a wrong word, 4096 bytes, two 40-byte pieces with no line end, two requests,
    // and binary bytes. Each must get an error line and one log line, and none may reach the
    // handler.
    const QList<QList<QByteArray>> requests = {
        {"hello\n"},
        {QByteArray(4096, 'x')},
        {QByteArray(40, 'x'), QByteArray(40, 'x')},
        {"status\nstop\n"},
        {QByteArray("\x00\x01\x02\n", 4)},
    };
    for (const auto& request : requests) {
        const QByteArray answer = exchange(request, 50);
        EXPECT_TRUE(answer.startsWith("error: ")) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith('\n'));
    }
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_EQ(m_log.size(), requests.size()) << m_log.join('\n').toStdString();
}

TEST_F(RemoteControlServerTest, AClientThatSendsNoWholeRequestIsDropped) {
    QElapsedTimer clock;
    clock.start();
    // Sends half a request, then waits past the server's client timeout for the timeout error.
    const QByteArray answer = exchange({"sta"}, 0, RemoteControlServer::kClientTimeoutMs + 10000);
    EXPECT_EQ(answer, QByteArray("error: request timed out\n"));
    EXPECT_TRUE(m_calls.isEmpty());
    // The server went on answering others meanwhile.
    EXPECT_EQ(exchange({"status\n"}), QByteArray("ok\nstate: idle\n"));
}

TEST_F(RemoteControlServerTest, TheSocketLiesInAPrivateFolderOfThisUser) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(RemoteControlSocket::folder()).constData(), &info), 0);
    // Only the permission bits are compared: exactly 0700, owned by the current user.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(m_server.socketPath(), RemoteControlSocket::path());
}

TEST(RemoteControlFolder, AnOpenFolderIsMadePrivateAndAForeignOneRefused) {
    const QByteArray folder = QFile::encodeName(RemoteControlSocket::folder());
    QDir().mkpath(RemoteControlSocket::folder());
    // Opens the folder to everyone, so prepareFolder has a mode to tighten back to 0700.
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    QString error;
    ASSERT_TRUE(RemoteControlSocket::prepareFolder(&error)) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(folder.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    if (::getuid() != 0)
        GTEST_SKIP() << "handing the folder to another user needs root";
    // Hands the folder to another uid. After that, both prepareFolder and listen must refuse it.
    ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    EXPECT_FALSE(RemoteControlSocket::prepareFolder(&error));
    EXPECT_TRUE(error.contains("belongs to another user")) << error.toStdString();
    RemoteControlServer server([](Command) { return QByteArray(); }, [](const QString&) {});
    EXPECT_FALSE(server.listen(RemoteControlSocket::path(), &error));
    // Gives the folder back to this user so later tests can use it.
    ASSERT_EQ(::chown(folder.constData(), ::getuid(), ::getgid()), 0);
}

TEST(RemoteControlFolder, AStaleSocketFileIsReplaced) {
    QString error;
    {
        // The first server is destroyed at the end of the block, before the file below is made.
        RemoteControlServer first([](Command) { return QByteArray("ok\nstate: idle\n"); },
                                  [](const QString&) {});
        ASSERT_TRUE(first.listen(RemoteControlSocket::path(), &error));
    }
    // A socket file that no one listens on any more, as a killed program leaves it.
    QFile stale(RemoteControlSocket::path());
    // An ordinary empty file now sits at the socket path, where listen must replace it.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    RemoteControlServer second([](Command) { return QByteArray("ok\nstate: idle\n"); },
                               [](const QString&) {});
    EXPECT_TRUE(second.listen(RemoteControlSocket::path(), &error)) << error.toStdString();
    // The new server must answer a client at the same path.
    EXPECT_EQ(exchange({"status\n"}), QByteArray("ok\nstate: idle\n"));
}

}  // namespace
