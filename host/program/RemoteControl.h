#pragma once

#include <QByteArray>
#include <QObject>

#include "RemoteControlProtocol.h"

class RemoteControlServer;
class TZMain;

// The running program's side of `Kestrova --start-pause|--stop|--status`: listens on the
// remote-control socket and does for each request exactly what the control bar's buttons do,
// through the same bus messages ("START_PAUSE", "STOP"), then answers with the bar's state and
// the output. A program whose socket cannot be had runs on without remote control (log line
// and stderr). GUI thread only.
class RemoteControl : public QObject {
    Q_OBJECT

public:
    explicit RemoteControl(TZMain* host, QObject* parent = nullptr);

    bool listening() const { return m_listening; }
    QByteArray handle(RemoteControlProtocol::Command command);
    RemoteControlProtocol::State state() const;

private:
    void log(const QString& line) const;
    QString output() const;

    TZMain* m_host;
    RemoteControlServer* m_server;
    bool m_listening = false;
};
