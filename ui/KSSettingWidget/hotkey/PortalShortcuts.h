#pragma once

#include <QDBusObjectPath>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// The desktop's own global shortcuts on Wayland, through the portal interface
// org.freedesktop.portal.GlobalShortcuts: looks for it on the session bus without blocking
// (its "version" property), then creates a session and binds the two actions, proposing the
// keys the user chose; the desktop may confirm or change them. Every call is asynchronous and
// a missing bus, portal or interface ends in unavailable(), never in a wait.
// GUI thread only.
class PortalShortcuts : public QObject {
    Q_OBJECT

public:
    // Shortcut ids as the desktop lists them.
    static constexpr const char* kStartPauseId = "start-pause";
    static constexpr const char* kStopId = "stop";

    explicit PortalShortcuts(QObject* parent = nullptr);
    ~PortalShortcuts() override;

    // Starts the look-up and, when the interface is there, the binding.
    void start(const QKeySequence& startPause, const QKeySequence& stop);

    // "CTRL+F1" for Ctrl+F1: the trigger notation of the XDG shortcuts standard.
    static QString trigger(const QKeySequence& sequence);

signals:
    // The desktop bound the shortcuts (the interface's version).
    void bound(uint version);
    // No global shortcuts here; `why` names the cause for the log.
    void unavailable(const QString& why);
    // index: 0 start/pause, 1 stop (the hot keys' indices).
    void activated(int index);

private slots:
    void onResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

private:
    enum class Step { Idle, Probing, Creating, Binding, Bound, Failed };

    void createSession();
    void bindShortcuts();
    // Subscribes to the answer of the request the next call makes, before making it.
    QString expectResponse(const QString& token);
    void watch(QDBusPendingCallWatcher* call, const char* what);
    void fail(const QString& why);

    Step m_step = Step::Idle;
    uint m_version = 0;
    QKeySequence m_keys[2];
    QString m_requestPath;
    QString m_session;
    int m_tokens = 0;
};
