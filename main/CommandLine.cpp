/*
 * Parses the arguments once, in the constructor, into one Action plus an error text or a record
 * request; the accessors only read that result. The checks run in a fixed order and the first that
 * matches wins: a parse failure, a stray positional argument, help, version, the module listing,
 * recovery, then the record options. With none of them the action stays Run.
 */
#include "CommandLine.h"

CommandLine::CommandLine(const QStringList& arguments)
    : m_listModules(QStringLiteral("list-modules"),
                    QStringLiteral("Load the core plug-ins, list them with their folders, print "
                                   "the log and configuration files, and exit.")),
      m_recover(QStringLiteral("recover"),
                QStringLiteral("Repair the recordings an earlier run left unfinished (killed, "
                               "power cut, crash), print each file and exit.")),
      m_action(Action::Run) {
    m_parser.setApplicationDescription(
        QStringLiteral("Kestrova screen recorder and live streamer"));
    // A help option of our own: Qt's adds --help-all, which lists Qt's options for a program
    // whose application object does not exist yet at this point.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    m_parser.addOption(help);
    const QCommandLineOption version = m_parser.addVersionOption();
    m_parser.addOption(m_listModules);
    m_parser.addOption(m_recover);
    RecordRequest::add_options(m_parser);

    // parse, unlike process, neither prints nor exits, so a bad option becomes Action::Error with
    // the parser's own text.
    if (!m_parser.parse(arguments)) {
        m_action = Action::Error;
        m_error = m_parser.errorText();
    } else if (!m_parser.positionalArguments().isEmpty()) {
        m_action = Action::Error;
        m_error = QStringLiteral("Unexpected argument '%1'.")
                      .arg(m_parser.positionalArguments().constFirst());
    } else if (m_parser.isSet(help)) {
        m_action = Action::Help;
    } else if (m_parser.isSet(version)) {
        m_action = Action::Version;
    } else if (m_parser.isSet(m_listModules)) {
        // A record option beside --list-modules is an error rather than one of them silently
        // winning.
        m_action = RecordRequest::mentioned(m_parser) ? Action::Error : Action::ListModules;
        if (m_action == Action::Error)
            m_error = QStringLiteral("--list-modules and --record exclude each other.");
    } else if (m_parser.isSet(m_recover)) {
        m_action = RecordRequest::mentioned(m_parser) ? Action::Error : Action::Recover;
        if (m_action == Action::Error)
            m_error = QStringLiteral("--recover and --record exclude each other.");
    } else if (RecordRequest::mentioned(m_parser)) {
        // from reports its problems through m_error, so only an empty text after the call makes
        // the run a Record.
        m_record = RecordRequest::from(m_parser, &m_error);
        m_action = m_error.isEmpty() ? Action::Record : Action::Error;
    }
}

QString CommandLine::help_text() const {
    return m_parser.helpText();
}
