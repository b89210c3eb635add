#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP end the program the way its stop button and exit do: the handler
// only writes the signal's number into a pipe (the one thing it may safely do), and the GUI
// thread reads it through a socket notifier and emits received(). A second signal ends the
// process at once (status 128 + signal), for a user whose orderly stop does not come.
// install() and the signal on the GUI thread; the handler on whatever thread the kernel picks.
class SignalStop : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; once per process.
    static SignalStop* install(QObject* parent);
    static const char* name_of(int signal);

signals:
    void received(int signal);

private:
    explicit SignalStop(QObject* parent);
    void read_pipe();

    QSocketNotifier* m_notifier = nullptr;
};
