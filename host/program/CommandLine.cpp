/*
 * Parses the arguments once, in the constructor, into one Action and the values that action needs.
 * All options are registered first, and then a chain of checks picks the action. Errors win over
 * help and version, and modes that exclude each other become Error with a message. The parser is
 * kept so that help_text can print the same options later.
 */
#include "CommandLine.h"

#include "RemoteControlClient.h"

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
    const QCommandLineOption startRecording(
        QStringLiteral("start-recording"),
        QStringLiteral("Open the window and start recording at once, with the settings "
                       "panel's choices and count-down."));
    m_parser.addOption(startRecording);
    m_parser.addOption(m_recover);
    // RecordRequest and RemoteControlClient register their options on this same parser, so their
    // mentioned() checks below read this parse.
    RecordRequest::add_options(m_parser);
    RemoteControlClient::add_options(m_parser);
    const QCommandLineOption capture(
        QStringLiteral("capture"),
        QStringLiteral("Capture the screen through x11 (the X root window) or portal (the "
                       "desktop's screen-cast portal and PipeWire, for Wayland) instead of the "
                       "one the session and the settings choose."),
        QStringLiteral("x11|portal"));
    m_parser.addOption(capture);

    // A failed parse (an unknown option or a missing value) stops all later checks and leaves
    // m_capture empty.
    if (!m_parser.parse(arguments)) {
        m_action = Action::Error;
        m_error = m_parser.errorText();
    } else if (!m_parser.positionalArguments().isEmpty()) {
        m_action = Action::Error;
        m_error = QStringLiteral("Unexpected argument '%1'.")
                      .arg(m_parser.positionalArguments().constFirst());
    } else if (m_parser.isSet(capture) && m_parser.value(capture) != QLatin1String("x11") &&
               m_parser.value(capture) != QLatin1String("portal")) {
        // The value is checked before help and version, so a bad --capture given beside --help
        // still ends as Error.
        m_action = Action::Error;
        m_error = QStringLiteral("--capture must be x11 or portal, not '%1'.")
                      .arg(m_parser.value(capture));
    } else if (m_parser.isSet(help)) {
        m_action = Action::Help;
    } else if (m_parser.isSet(version)) {
        m_action = Action::Version;
    } else if (RemoteControlClient::mentioned(m_parser)) {
        // Remote commands stand alone. With --list-modules or any record option the error is set
        // here, from() is never called, and m_remote keeps its default Status.
        if (m_parser.isSet(m_listModules) || RecordRequest::mentioned(m_parser))
            m_error = QStringLiteral("--start-pause, --stop and --status go alone.");
        else
            RemoteControlClient::from(m_parser, &m_remote, &m_error);
        // from() reports failure only through m_error, so an empty message means the command was
        // accepted.
        m_action = m_error.isEmpty() ? Action::Remote : Action::Error;
    } else if (m_parser.isSet(m_listModules)) {
        m_action = RecordRequest::mentioned(m_parser) ? Action::Error : Action::ListModules;
        if (m_action == Action::Error)
            m_error = QStringLiteral("--list-modules and --record exclude each other.");
    } else if (m_parser.isSet(m_recover)) {
        m_action = RecordRequest::mentioned(m_parser) ? Action::Error : Action::Recover;
        if (m_action == Action::Error)
            m_error = QStringLiteral("--recover and --record exclude each other.");
    } else if (RecordRequest::mentioned(m_parser)) {
        // --start-recording is checked only after the request itself is valid, so a bad record
        // option reports its own error first.
        m_record = RecordRequest::from(m_parser, &m_error);
        m_action = m_error.isEmpty() ? Action::Record : Action::Error;
        if (m_action == Action::Record && m_parser.isSet(startRecording)) {
            m_action = Action::Error;
            m_error = QStringLiteral("--start-recording and --record exclude each other.");
        }
    } else {
        // Only plain Run takes --start-recording; Record rejects it and the other actions ignore
        // it.
        m_startRecording = m_parser.isSet(startRecording);
    }
    // For example, --record with --capture portal yields Record with capture() "portal"; without
    // the option the value is empty.
    if (m_action != Action::Error)
        m_capture = m_parser.value(capture);
}

QString CommandLine::help_text() const {
    return m_parser.helpText();
}
