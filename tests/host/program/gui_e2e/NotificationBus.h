#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private session bus (dbus-daemon with a configuration of its own, on a socket in a
// temporary folder) and, on request, a desktop notification service on it
// (tests/support/servers/notification_server.py) that records every notice and may click one of its
// actions. Both are stopped by their PIDs when the object goes. Used from the test thread only.
class NotificationBus {
public:
    NotificationBus();
    ~NotificationBus();
    NotificationBus(const NotificationBus&) = delete;
    NotificationBus& operator=(const NotificationBus&) = delete;

    bool running() const { return m_daemon.state() == QProcess::Running; }
    // For DBUS_SESSION_BUS_ADDRESS.
    QString address() const;
    // Starts the notification service; with `clickAction` it invokes that action of every
    // notice shortly after showing it.
    bool startService(const QString& clickAction = QString());
    // The notices shown so far, oldest first.
    QList<QJsonObject> notices() const;
    QString errorText() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_service;
};
