#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariantMap>
#include <atomic>

// One screen-cast session of the desktop portal (org.freedesktop.portal.ScreenCast on the session
// bus): CreateSession → SelectSources (one monitor, cursor drawn in or hidden, kept "until
// revoked" with a restore token) → Start → OpenPipeWireRemote. The portal answers each request
// with a Request.Response signal; start() waits for it in a local event loop on the calling
// thread, bounded in time and cut short by Options::giveUp. Never call it on the GUI thread: Start may
// wait for the user's answer to the desktop's dialog.
//
// Thread contract: made, started and destroyed on one thread (the grabber thread);
// closedByDesktop() from any thread; Options::giveUp is set from any thread.
class ScreenCastPortal : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Started, Refused, Failed, Cancelled };

    struct Options {
        bool cursor = true;
        QString restoreToken;             // from an earlier session; empty: none
        int replyTimeoutMs = 5000;        // a method's reply, and the portal's quick answers
        int dialogTimeoutMs = 120000;     // Start: the user may be looking at a dialog
        // Set by another thread to give up waiting; must outlive start().
        const std::atomic<bool>* giveUp = nullptr;
    };
    struct Stream {
        int fd = -1;                      // the PipeWire remote; the caller owns it
        quint32 node = 0;
        QPoint position;                  // the monitor's place on the desktop, when it says
        QString restoreToken;             // for the next session; empty when none came
        quint32 cursorMode = 0;           // what was asked for: 1 hidden, 2 drawn in
    };

    ScreenCastPortal();
    ~ScreenCastPortal() override;

    // Runs the session up to an open PipeWire remote. On anything but Started, why says what
    // happened in a sentence fit for the log.
    Outcome start(const Options& options, Stream* stream, QString* why);
    // Another PipeWire remote for the started session (the caller owns it), or -1 with why.
    int openPipeWireRemote(int timeoutMs, QString* why);
    // Closes the session (no answer awaited); also done by the destructor.
    void close();
    // The desktop ended the session (the user stopped sharing).
    bool closedByDesktop() const { return m_closed.load(); }

private slots:
    void onResponse(uint code, const QVariantMap& results);
    void onSessionClosed(const QVariantMap& details);

private:
    struct Answer {
        bool came = false;
        uint code = 2;
        QVariantMap results;
    };
    // Calls a ScreenCast method that answers through a Request and waits for the answer.
    Outcome request(const QString& method, QVariantList arguments, QVariantMap options,
                    int timeoutMs, Answer* answer, QString* why);
    bool waitFor(const std::atomic<bool>& flag, int timeoutMs);
    bool givenUp() const { return m_giveUp && m_giveUp->load(); }
    quint32 availableCursorModes(int timeoutMs);

    QString m_session;  // object path of the session; empty before CreateSession answered
    QString m_requestPath;
    Answer m_answer;
    std::atomic<bool> m_answered{false};
    const std::atomic<bool>* m_giveUp = nullptr;
    std::atomic<bool> m_closed{false};
};
