// The remote-control request parser and answers, as tables.

#include <gtest/gtest.h>

#include "RemoteControlProtocol.h"

using namespace RemoteControlProtocol;
using Outcome = Request::Outcome;

namespace {

// One row of the parser table. For NeedMore rows, command and errorPart are not read.
struct ParseCase {
    const char* name;
    QByteArray received;
    Outcome outcome;
    Command command;       // when Complete
    const char* errorPart;  // when Invalid: a part of the reason
};

class RequestParse : public ::testing::TestWithParam<ParseCase> {};

// The outcome is checked first; the command is compared only for Complete rows, and the error text
// only for Invalid rows.
TEST_P(RequestParse, Reads) {
    const ParseCase& c = GetParam();
    const Request request = parse(c.received);
    ASSERT_EQ(request.outcome, c.outcome) << request.error.toStdString();
    if (c.outcome == Outcome::Complete) {
        EXPECT_EQ(request.command, c.command);
    }
    if (c.outcome == Outcome::Invalid) {
        EXPECT_TRUE(request.error.contains(QString::fromUtf8(c.errorPart)))
            << request.error.toStdString();
    }
}

// The table probes the length limit. kMaxRequestBytes - 1 bytes with no line end is still
// NeedMore, while kMaxRequestBytes bytes, with or without a line end, are too long. The longest
// line allowed passes the length check and fails only as an unknown request. Byte counts in errors
// leave out the line end: "\n" counts 0, and the binary row's 8 bytes count 7.
const ParseCase kParseCases[] = {
    {"start_pause", "start-pause\n", Outcome::Complete, Command::StartPause, ""},
    {"stop", "stop\n", Outcome::Complete, Command::Stop, ""},
    {"status", "status\n", Outcome::Complete, Command::Status, ""},
    {"crlf", "status\r\n", Outcome::Complete, Command::Status, ""},
    {"nothing_yet", "", Outcome::NeedMore, Command::Status, ""},
    {"half_a_line", "sta", Outcome::NeedMore, Command::Status, ""},
    {"no_end_yet", QByteArray(kMaxRequestBytes - 1, 'a'), Outcome::NeedMore, Command::Status, ""},
    {"unknown", "record\n", Outcome::Invalid, Command::Status, "unknown request 'record'"},
    {"case_matters", "STOP\n", Outcome::Invalid, Command::Status, "unknown request 'STOP'"},
    {"argument", "stop now\n", Outcome::Invalid, Command::Status, "unknown request"},
    {"empty_line", "\n", Outcome::Invalid, Command::Status, "unreadable request of 0 bytes"},
    {"binary", QByteArray("\x00\xff\x01stop\n", 8), Outcome::Invalid, Command::Status,
     "unreadable request of 7 bytes"},
    {"two_requests", "status\nstop\n", Outcome::Invalid, Command::Status,
     "one request per connection"},
    {"trailing_bytes", "stop\nx", Outcome::Invalid, Command::Status, "one request per connection"},
    {"oversize_no_end", QByteArray(kMaxRequestBytes, 'a'), Outcome::Invalid, Command::Status,
     "longer than 64 bytes"},
    {"oversize_line", QByteArray(kMaxRequestBytes, 'a') + '\n', Outcome::Invalid, Command::Status,
     "longer than 64 bytes"},
    {"longest_allowed", QByteArray(kMaxRequestBytes - 1, 'a') + '\n', Outcome::Invalid,
     Command::Status, "unknown request"},
};

// Each generated test takes its name from the row's name field.
INSTANTIATE_TEST_SUITE_P(Table, RequestParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each command's request line must parse back to that same command.
TEST(RequestLine, EveryCommandParsesBack) {
    for (const Command command : {Command::StartPause, Command::Stop, Command::Status}) {
        const Request request = parse(requestLine(command));
        ASSERT_EQ(request.outcome, Outcome::Complete);
        EXPECT_EQ(request.command, command);
    }
}

struct StateCase {
    State::Phase phase;
    int seconds;
    const char* output;
    const char* lines;
};

TEST(StateLines, Table) {
    // Elapsed time is printed as hours, minutes and seconds, and hours have no upper bound: 3725
    // becomes 01:02:05, and 360000 becomes 100:00:00. Idle and counting down print no time, and
    // the output line appears only when the output is not empty.
    const StateCase cases[] = {
        {State::Phase::Idle, 0, "", "state: idle\n"},
        {State::Phase::Idle, 12, "/v/a.mp4", "state: idle\noutput: /v/a.mp4\n"},
        {State::Phase::CountingDown, 0, "/v/a.mp4", "state: counting down\noutput: /v/a.mp4\n"},
        {State::Phase::Recording, 0, "rtmp://h/app",
         "state: recording 00:00:00\noutput: rtmp://h/app\n"},
        {State::Phase::Recording, 3725, "", "state: recording 01:02:05\n"},
        {State::Phase::Paused, 59, "", "state: paused 00:00:59\n"},
        {State::Phase::Recording, 100 * 3600, "", "state: recording 100:00:00\n"},
    };
    for (const StateCase& c : cases) {
        State state;
        state.phase = c.phase;
        state.elapsedSeconds = c.seconds;
        state.output = QString::fromUtf8(c.output);
        EXPECT_EQ(stateLines(state), QByteArray(c.lines));
    }
}

TEST(Answers, RoundTrip) {
    State state;
    state.phase = State::Phase::Paused;
    state.elapsedSeconds = 5;
    state.output = QStringLiteral("/视频/a b.mp4");
    Answer answer;
    // A state answer keeps non-ASCII characters and spaces in the path. An error text containing a
    // newline comes back on one line, with a space in its place.
    ASSERT_TRUE(parseAnswer(okAnswer(state), &answer));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, QStringLiteral("state: paused 00:00:05\noutput: /视频/a b.mp4\n"));

    ASSERT_TRUE(parseAnswer(errorAnswer(QStringLiteral("two\nlines")), &answer));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, QStringLiteral("two lines"));
}

TEST(Answers, NotAnswersAreRefused) {
    Answer answer;
    // Refused inputs are an empty input, one with no line end, a wrong first word, a bare state
    // line, and "error:" with no space after it.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("ok"), QByteArray("okay\n"),
                                    QByteArray("state: idle\n"), QByteArray("error:x\n")})
        EXPECT_FALSE(parseAnswer(bytes, &answer)) << bytes.toStdString();
}

}  // namespace
