// The tests' eyes inside the real program: a library preloaded into Kestrova (LD_PRELOAD) that
// answers, on a local socket named by $KESTROVA_WIDGET_PROBE, with the state of every named
// widget and every window as JSON lines: class, object name, global rectangle, visibility,
// enabled state, text, check state and the title of its window, plus the menu bar's entries and
// the tabs. The tests click and type with xdotool at the positions read here; nothing is driven
// through this library. The program itself is not changed: the library only reads widgets, on
// the GUI thread.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QTabBar>
#include <QWidget>

#include "StateBar.h"

namespace {

QJsonObject rectOf(const QRect& r) {
    return QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}

QString pathOf(const QWidget* widget) {
    QStringList names;
    for (const QObject* o = widget; o; o = o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                : o->objectName());
    return names.join('/');
}

QJsonObject describe(QWidget* w) {
    QJsonObject item{{"class", QString::fromLatin1(w->metaObject()->className())},
                     {"name", w->objectName()},
                     {"path", pathOf(w)},
                     {"visible", w->isVisible()},
                     {"hidden", w != w->window() && !w->isVisibleTo(w->window())},
                     {"enabled", w->isEnabled()},
                     {"window", w->isWindow()},
                     {"top", w->window()->windowTitle()}};
    QJsonObject geometry = rectOf(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    for (auto it = geometry.begin(); it != geometry.end(); ++it)
        item.insert(it.key(), it.value());
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        text = button->text();
        item.insert("checked", button->isChecked());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        text = edit->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        text = combo->currentText();
    } else if (qstrcmp(w->metaObject()->className(), "StateBar") == 0) {
        // The time display is an LCD number, which keeps no text; the bar keeps the last one.
        // Read through the plug-in's own header, so the probe follows the class as it is built.
        item.insert("time", static_cast<StateBar*>(w)->timeText());
    }
    if (w->isWindow())
        item.insert("title", w->windowTitle());
    if (!text.isNull())
        item.insert("text", text);
    return item;
}

// Menu-bar entries and tabs are not widgets of their own; they are listed with their owner.
void describeParts(QWidget* w, QList<QJsonObject>& out) {
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        for (QAction* action : bar->actions()) {
            QJsonObject item = rectOf(QRect(bar->mapToGlobal(bar->actionGeometry(action).topLeft()),
                                            bar->actionGeometry(action).size()));
            item.insert("class", "MenuBarEntry");
            item.insert("top", bar->window()->windowTitle());
            item.insert("text", action->text());
            item.insert("visible", bar->isVisible() && action->isVisible());
            item.insert("enabled", action->isEnabled());
            out << item;
        }
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            QJsonObject item = rectOf(
                QRect(tabs->mapToGlobal(tabs->tabRect(i).topLeft()), tabs->tabRect(i).size()));
            item.insert("class", "Tab");
            item.insert("top", tabs->window()->windowTitle());
            item.insert("text", tabs->tabText(i));
            item.insert("visible", tabs->isVisible());
            item.insert("enabled", tabs->isTabEnabled(i));
            item.insert("checked", tabs->currentIndex() == i);
            out << item;
        }
    }
}

QByteArray snapshot() {
    QList<QJsonObject> items;
    for (QWidget* w : QApplication::allWidgets()) {
        // Unnamed widgets only when a user would aim at them: windows, buttons (a message box's
        // are unnamed), menu bars and tab bars.
        if (w->objectName().isEmpty() && !w->isWindow() && !qobject_cast<QAbstractButton*>(w) &&
            !qobject_cast<QMenuBar*>(w) && !qobject_cast<QTabBar*>(w))
            continue;
        items << describe(w);
        describeParts(w, items);
    }
    QByteArray out;
    for (const QJsonObject& item : items)
        out += QJsonDocument(item).toJson(QJsonDocument::Compact) + '\n';
    return out;
}

void startServer() {
    const QString name = qEnvironmentVariable("KESTROVA_WIDGET_PROBE");
    if (name.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* server = new QLocalServer(QCoreApplication::instance());
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qWarning("widget probe: cannot listen on %s", qPrintable(name));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* client = server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            // One request line, one answer, then the probe hangs up.
            QObject::connect(client, &QLocalSocket::readyRead, client, [client] {
                if (!client->canReadLine())
                    return;
                client->readAll();
                client->write(snapshot());
                client->disconnectFromServer();
            });
        }
    });
}

// Runs while the application object is being built: the server starts once its event loop
// turns. Programs the tested one starts must not inherit the probe.
void install() {
    qunsetenv("LD_PRELOAD");
    QMetaObject::invokeMethod(QCoreApplication::instance(), &startServer, Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
