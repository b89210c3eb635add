#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include "RecordingEnd.h"

class ILog;

// Tells the desktop that a recording was saved or failed, through the notification service
// (org.freedesktop.Notifications on the session bus): the file's name, its length and size, and
// an action that opens its folder with xdg-open. Every D-Bus call is asynchronous and the bus
// is joined on a thread of its own, so a missing, slow or stuck notification service never
// holds up the GUI; without a session bus or service the notice is only logged.
// GUI thread only.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    // The settings key ("DesktopNotifications", true when absent) that turns notices off.
    static const char* const kSettingKey;

    explicit DesktopNotifier(ILog* log, QObject* parent = nullptr);

    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }

    // The notice's texts, in the interface's language.
    static QString summary(const RecordingEnd& end);
    // fileSize < 0: the file is not there.
    static QString body(const RecordingEnd& end, qint64 fileSize);

public slots:
    void recording_ended(const RecordingEnd& end);

private slots:
    void on_action_invoked(uint id, const QString& action);
    void on_closed(uint id, uint reason);

private:
    void join_bus();
    void bus_joined();
    void send(const RecordingEnd& end);
    void open_folder(const QString& folder);
    void log(const QString& text);

    ILog* m_log;
    bool m_enabled = true;
    enum class Bus { Joining, Ready, Missing } m_bus = Bus::Joining;
    QList<RecordingEnd> m_waiting;  // ended while the bus was still being joined
    QHash<uint, QString> m_folders;  // notice id → folder its action opens
};
