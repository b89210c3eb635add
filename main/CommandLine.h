#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "RecordRequest.h"

// The program's options. They are read before any application object exists, because they
// decide which one the run needs (--version and --help need no display).
class CommandLine {
public:
    enum class Action { Run, Help, Version, ListModules, Record, Recover, Error };

    explicit CommandLine(const QStringList& arguments);

    Action action() const { return m_action; }
    QString help_text() const;
    QString error_text() const { return m_error; }
    // Valid when action() is Record.
    const RecordRequest& record_request() const { return m_record; }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_listModules;
    QCommandLineOption m_recover;
    Action m_action;
    QString m_error;
    RecordRequest m_record;
};
