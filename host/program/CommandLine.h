#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "RecordRequest.h"
#include "RemoteControlProtocol.h"

// The program's options. They are read before any application object exists, because they
// decide which one the run needs (--version and --help need no display).
class CommandLine {
public:
    enum class Action { Run, Help, Version, ListModules, Record, Remote, Recover, Error };

    explicit CommandLine(const QStringList& arguments);

    Action action() const { return m_action; }
    QString help_text() const;
    QString error_text() const { return m_error; }
    // Valid when action() is Record.
    const RecordRequest& record_request() const { return m_record; }
    // Run: press start as soon as the window is ready (the desktop entry's "Record the screen
    // now"), with the settings panel's choices and count-down.
    bool start_recording() const { return m_startRecording; }
    // Valid when action() is Remote.
    RemoteControlProtocol::Command remote_command() const { return m_remote; }
    // The grabber asked for with --capture ("x11" or "portal"); empty: chosen by the session.
    QString capture() const { return m_capture; }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_listModules;
    QCommandLineOption m_recover;
    Action m_action;
    QString m_error;
    RecordRequest m_record;
    bool m_startRecording = false;
    RemoteControlProtocol::Command m_remote = RemoteControlProtocol::Command::Status;
    QString m_capture;
};
