#pragma once

#include <QByteArray>
#include <QString>

// The remote-control conversation between `Kestrova --start-pause|--stop|--status` and the
// running program: one request line ("start-pause", "stop" or "status", ASCII, ended by "\n")
// per connection, answered with "ok" or "error: <why>" on the first line, then the state lines,
// and the connection is closed. Pure functions; any thread.
namespace RemoteControlProtocol {

enum class Command { StartPause, Stop, Status };

// Longest request accepted, its "\n" included; anything longer is refused unread.
constexpr int kMaxRequestBytes = 64;

struct Request {
    enum class Outcome { Complete, NeedMore, Invalid };
    Outcome outcome = Outcome::NeedMore;
    Command command = Command::Status;
    QString error;  // why the request is refused (Invalid)
};

// Reads the bytes received so far on a connection.
Request parse(const QByteArray& received);
QByteArray requestLine(Command command);

// What the control bar is doing, as the answers print it.
struct State {
    enum class Phase { Idle, CountingDown, Recording, Paused };
    Phase phase = Phase::Idle;
    int elapsedSeconds = 0;
    // The file or stream address of the current recording, or while idle of the last one that
    // reached the encoder; empty when there is none.
    QString output;
};

// "state: recording 00:01:05" and, when there is one, "output: <path or address>".
QByteArray stateLines(const State& state);
QByteArray okAnswer(const State& state);
QByteArray errorAnswer(const QString& why);

// A whole answer as the client received it.
struct Answer {
    bool ok = false;
    QString error;  // when !ok
    QString text;   // the lines after the first, for printing
};
// False when the bytes are no answer of this protocol (empty, cut off, unknown first line).
bool parseAnswer(const QByteArray& received, Answer* answer);

}  // namespace RemoteControlProtocol
