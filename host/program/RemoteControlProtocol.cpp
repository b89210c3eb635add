/*
 * Turns the bytes of one connection into a Request on the server side, and builds and reads the
 * answers on both sides. The server calls parse again each time its buffer grows, until parse
 * returns Complete or Invalid. The client sends requestLine's output and reads the reply with
 * parseAnswer. The server replies with okAnswer or errorAnswer. kCommands is the one mapping
 * between Command values and their wire text, so parse and requestLine cannot disagree.
 */
#include "RemoteControlProtocol.h"

namespace RemoteControlProtocol {

namespace {

// The same table drives both parse and requestLine, so adding a command here adds both directions.
constexpr struct {
    Command command;
    const char* line;
} kCommands[] = {
    {Command::StartPause, "start-pause"},
    {Command::Stop, "stop"},
    {Command::Status, "status"},
};

Request invalid(const QString& why) {
    Request request;
    request.outcome = Request::Outcome::Invalid;
    request.error = why;
    return request;
}

// Example: 3725 s gives "01:02:05"; 90000 s gives "25:00:00".
QString clock(int seconds) {
    // Hours keep counting past a day, as the control bar's own display does.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

Request parse(const QByteArray& received) {
    const int end = received.indexOf('\n');
    // With no newline yet the request is incomplete, unless the buffer has already reached the
    // limit: 63 bytes without "\n" waits, 64 are refused.
    if (end < 0) {
        if (received.size() >= kMaxRequestBytes)
            return invalid(QStringLiteral("request longer than %1 bytes").arg(kMaxRequestBytes));
        return Request();
    }
    // end + 1 counts the "\n": a newline at index 63 makes 64 bytes and is accepted, one at index
    // 64 is refused.
    if (end + 1 > kMaxRequestBytes)
        return invalid(QStringLiteral("request longer than %1 bytes").arg(kMaxRequestBytes));
    // Any byte after the first newline is a second request or trailing data, and the whole
    // connection is refused.
    if (end + 1 != received.size())
        return invalid(QStringLiteral("one request per connection"));
    QByteArray line = received.left(end);
    // A CRLF ending is accepted as well as a bare LF.
    if (line.endsWith('\r'))
        line.chop(1);
    for (const auto& known : kCommands) {
        if (line == known.line) {
            Request request;
            request.outcome = Request::Outcome::Complete;
            request.command = known.command;
            return request;
        }
    }
    // Only printable ASCII is echoed back; anything else is named by its length.
    bool printable = !line.isEmpty();
    // An empty line starts as not printable, so a bare "\n" is reported as an unreadable request
    // of 0 bytes.
    for (const char c : line)
        printable = printable && c >= 0x20 && c < 0x7f;
    return invalid(printable ? QStringLiteral("unknown request '%1' (known: start-pause, stop, "
                                              "status)")
                                   .arg(QString::fromLatin1(line))
                             : QStringLiteral("unreadable request of %1 bytes").arg(line.size()));
}

// Returns an empty array only for a Command that is missing from kCommands.
QByteArray requestLine(Command command) {
    for (const auto& known : kCommands) {
        if (known.command == command)
            return QByteArray(known.line) + '\n';
    }
    return QByteArray();
}

// Example: Recording at 65 s with output "/tmp/a.mkv" gives "state: recording 00:01:05\noutput:
// /tmp/a.mkv\n".
QByteArray stateLines(const State& state) {
    QString phase;
    switch (state.phase) {
    case State::Phase::Idle:
        phase = QStringLiteral("idle");
        break;
    case State::Phase::CountingDown:
        phase = QStringLiteral("counting down");
        break;
    case State::Phase::Recording:
        phase = QStringLiteral("recording ") + clock(state.elapsedSeconds);
        break;
    case State::Phase::Paused:
        phase = QStringLiteral("paused ") + clock(state.elapsedSeconds);
        break;
    }
    QByteArray lines = "state: " + phase.toUtf8() + '\n';
    if (!state.output.isEmpty())
        lines += "output: " + state.output.toUtf8() + '\n';
    return lines;
}

QByteArray okAnswer(const State& state) {
    return "ok\n" + stateLines(state);
}

QByteArray errorAnswer(const QString& why) {
    QString line = why;
    // Newlines are flattened so the reason stays on the first line, which is the only line
    // parseAnswer takes an error from.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return "error: " + line.toUtf8() + '\n';
}

// The reset means a false return leaves a default Answer. Example: "ok\nstate: idle\n" gives ok
// true and text "state: idle\n".
bool parseAnswer(const QByteArray& received, Answer* answer) {
    *answer = Answer();
    if (!received.endsWith('\n'))
        return false;
    const int end = received.indexOf('\n');
    const QByteArray first = received.left(end);
    answer->text = QString::fromUtf8(received.mid(end + 1));
    if (first == "ok") {
        answer->ok = true;
        return true;
    }
    if (first.startsWith("error: ")) {
        // 7 is the length of "error: ".
        answer->error = QString::fromUtf8(first.mid(7));
        return true;
    }
    return false;
}

}  // namespace RemoteControlProtocol
