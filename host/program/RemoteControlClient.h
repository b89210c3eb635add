#pragma once

#include <QCommandLineParser>
#include <QString>

#include "RemoteControlProtocol.h"

// `Kestrova --start-pause`, `--stop`, `--status`: sends the request to the running program,
// prints the state it answers with and returns the exit status. Every wait is bounded, so a
// program that does not answer makes the command fail, not hang. Runs before any application
// object exists; one thread.
class RemoteControlClient {
public:
    // Exit statuses besides 0 (2 stays the command line's own "bad arguments").
    static constexpr int kNotRunning = 1;
    static constexpr int kNoAnswer = 3;

    static constexpr int kConnectMs = 3000;
    // A start without count-down starts the encoder before the answer comes.
    static constexpr int kAnswerMs = 20000;

    static void add_options(QCommandLineParser& parser);
    // True when any remote-control option was given.
    static bool mentioned(const QCommandLineParser& parser);
    // The one command asked for; false with the reason when several were given.
    static bool from(const QCommandLineParser& parser, RemoteControlProtocol::Command* command,
                     QString* error);

    static int run(RemoteControlProtocol::Command command);
};
