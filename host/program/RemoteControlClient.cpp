/*
 * The command-line side of the remote control. It registers --start-pause, --stop and --status,
 * checks that exactly one was given, then sends that command over the local socket and prints the
 * answer. run connects, writes one request line, and reads until the program closes the
 * connection, kAnswerMs passes or 64 KiB have come. It maps each failure to an exit status with a
 * message on stderr.
 */
#include "RemoteControlClient.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <cstdio>

#include "RemoteControlSocket.h"

using RemoteControlProtocol::Command;

namespace {

// One table drives registration, detection and the choice of command, so an entry added here takes
// part in all three.
constexpr struct {
    const char* option;
    Command command;
    const char* help;
} kOptions[] = {
    {"start-pause", Command::StartPause,
     "Start (after the count-down), pause or resume the recording of the running Kestrova, as "
     "its start button does, and print its state."},
    {"stop", Command::Stop, "Stop the recording of the running Kestrova and print its state."},
    {"status", Command::Status,
     "Print the state of the running Kestrova (idle, counting down, recording or paused with "
     "the elapsed time) and its output. Exit status of these three: 0 done, 1 no Kestrova "
     "runs, 3 it did not answer or refused."},
};

// Returns the code so callers can print and return in one statement.
int fail(int code, const QString& text) {
    std::fprintf(stderr, "Kestrova: %s\n", text.toUtf8().constData());
    return code;
}

}  // namespace

void RemoteControlClient::add_options(QCommandLineParser& parser) {
    for (const auto& option : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.option),
                                            QString::fromLatin1(option.help)));
}

bool RemoteControlClient::mentioned(const QCommandLineParser& parser) {
    for (const auto& option : kOptions) {
        if (parser.isSet(QString::fromLatin1(option.option)))
            return true;
    }
    return false;
}

bool RemoteControlClient::from(const QCommandLineParser& parser, Command* command,
                               QString* error) {
    // Every given option is counted, and *command ends as the last one in table order. Zero or two
    // or more all fail with the same message.
    int given = 0;
    for (const auto& option : kOptions) {
        if (parser.isSet(QString::fromLatin1(option.option))) {
            *command = option.command;
            ++given;
        }
    }
    if (given != 1) {
        *error = QStringLiteral("--start-pause, --stop and --status exclude each other.");
        return false;
    }
    return true;
}

int RemoteControlClient::run(Command command) {
    const QString path = RemoteControlSocket::path();
    QLocalSocket socket;
    socket.connectToServer(path);
    // On a failed connection, the reason chooses the status: access refused, no program running,
    // or a program that runs but cannot be reached.
    if (!socket.waitForConnected(kConnectMs)) {
        // A socket this user may not open belongs to a program this user may not control.
        if (socket.error() == QLocalSocket::SocketAccessError)
            return fail(kNoAnswer, QStringLiteral("the remote control at %1 cannot be reached: %2")
                                       .arg(path, socket.errorString()));
        // The socket gave no connection, so the instance check decides between kNotRunning and
        // kNoAnswer.
        long long pid = 0;
        if (!RemoteControlSocket::instanceRunning(&pid))
            return fail(kNotRunning, QStringLiteral("Kestrova is not running."));
        return fail(kNoAnswer, QStringLiteral("Kestrova is running (pid %1) but its remote "
                                              "control at %2 cannot be reached: %3")
                                   .arg(pid)
                                   .arg(path, socket.errorString()));
    }
    // The request goes out before reading starts, and the answer arrives on the same connection.
    socket.write(RemoteControlProtocol::requestLine(command));
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // The program closes the connection after its answer.
    while (socket.state() == QLocalSocket::ConnectedState && clock.elapsed() < kAnswerMs &&
           received.size() < 64 * 1024) {
        // Each wait is limited to the time left, at least 1 ms, so the whole read stays near
        // kAnswerMs.
        socket.waitForReadyRead(int(qMax<qint64>(1, kAnswerMs - clock.elapsed())));
        received += socket.readAll();
    }
    // A last readAll takes what arrived with the close, after the loop ended on the disconnected
    // state.
    received += socket.readAll();
    RemoteControlProtocol::Answer answer;
    // An empty reply and an unreadable one both give kNoAnswer, with different messages.
    if (!RemoteControlProtocol::parseAnswer(received, &answer))
        return fail(kNoAnswer, received.isEmpty()
                                   ? QStringLiteral("the running Kestrova did not answer.")
                                   : QStringLiteral("the running Kestrova gave an answer that "
                                                    "cannot be read."));
    if (!answer.ok)
        return fail(kNoAnswer, QStringLiteral("the running Kestrova refused: %1").arg(answer.error));
    // The answer text is printed as it came, and the status is 0.
    std::fputs(answer.text.toUtf8().constData(), stdout);
    return 0;
}
