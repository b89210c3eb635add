/*
 * Serves remote-control requests inside the running program. The server calls handle for each
 * command and log for its own messages. handle turns a command into the control bar's bus message,
 * then answers with state(). state() is read from the bar widget's properties, plus the output the
 * settings panel published as global values.
 */
#include "RemoteControl.h"

#include <QVariant>
#include <QWidget>
#include <cstdio>

#include "ICommon.h"
#include "ILog.h"
#include "RemoteControlServer.h"
#include "RemoteControlSocket.h"
#include "TZMain.h"
#include "TZManager.h"

using RemoteControlProtocol::Command;
using RemoteControlProtocol::State;

namespace {

// The control bar's states as its `barState` property gives them.
constexpr int kBarRecording = 1;
constexpr int kBarPaused = 2;

}  // namespace

// The server gets two callbacks that capture this and is parented to this object. listen is tried
// once, and a failure only logs.
RemoteControl::RemoteControl(TZMain* host, QObject* parent)
    : QObject(parent),
      m_host(host),
      m_server(new RemoteControlServer([this](Command command) { return handle(command); },
                                       [this](const QString& line) { log(line); }, this)) {
    QString error;
    m_listening = m_server->listen(RemoteControlSocket::path(), &error);
    if (m_listening)
        log(QStringLiteral("remote control: listening at %1").arg(m_server->socketPath()));
    else
        log(QStringLiteral("remote control: not available (%1); --start-pause, --stop and "
                           "--status will not reach this program")
                .arg(error));
}

QByteArray RemoteControl::handle(Command command) {
    // The same messages the bar's buttons and the hot keys send; the bar decides what they do
    // in its current state (a start/pause during the count-down does nothing, as the button).
    if (command == Command::StartPause) {
        log(QStringLiteral("remote control: start/pause"));
        m_host->send_msg("KSControlBar", "START_PAUSE", nullptr);
    } else if (command == Command::Stop) {
        log(QStringLiteral("remote control: stop"));
        m_host->send_msg("KSControlBar", "STOP", nullptr);
    }
    // Status sends no message and only answers. Every command answers with the state read right
    // after its message was sent.
    return RemoteControlProtocol::okAnswer(state());
}

State RemoteControl::state() const {
    State state;
    const QWidget* bar = m_host->manager()->get_widget_plugin(QStringLiteral("KSControlBar"));
    // Without a bar plug-in the state stays as default-constructed, with no output.
    if (!bar)
        return state;
    const int barState = bar->property("barState").toInt();
    state.elapsedSeconds = bar->property("elapsedSeconds").toInt();
    // The count-down wins over barState; a barState other than recording or paused leaves the
    // phase as constructed.
    if (bar->property("countingDown").toBool())
        state.phase = State::Phase::CountingDown;
    else if (barState == kBarRecording)
        state.phase = State::Phase::Recording;
    else if (barState == kBarPaused)
        state.phase = State::Phase::Paused;
    // The output is given during a recording, or once the bar reports one was made, so an idle
    // program still shows its last output.
    if (state.phase != State::Phase::Idle || bar->property("recorded").toBool())
        state.output = output();
    return state;
}

QString RemoteControl::output() const {
    // What the panel published for the current (or last) start, read as the encoder reads it.
    ICommon* common = m_host->m_common;
    if (!common)
        return QString();
    // A live start reports the stream address instead of a file path.
    if (common->globalVar("ControlBar/isLive").toBool())
        return common->globalVar("SettingWidget/url").toString();
    const QVariant dir = common->globalVar("SettingWidget/dir");
    const QVariant name = common->globalVar("SettingWidget/fileName");
    const QVariant format = common->globalVar("SettingWidget/format");
    // If any of the three values is unset, nothing was published yet, so no path is pieced
    // together.
    if (dir.isNull() || name.isNull() || format.isNull())
        return QString();
    return dir.toString() + QLatin1Char('/') + name.toString() + format.toString();
}

// Each line goes to stderr, and also into the host's log when there is one.
void RemoteControl::log(const QString& line) const {
    const QByteArray utf8 = line.toUtf8();
    std::fprintf(stderr, "Kestrova: %s\n", utf8.constData());
    std::fflush(stderr);
    if (m_host->m_log)
        m_host->m_log->log(utf8.constData());
}
