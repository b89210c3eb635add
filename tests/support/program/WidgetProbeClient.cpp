/*
 * Asks the widget probe for one snapshot over a local socket and turns its JSON lines into Widget
 * values. Each lookup takes a fresh snapshot and returns the first match in the probe's order, or
 * a default Widget whose found() is false.
 */
#include "WidgetProbeClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace {

// Missing keys give empty strings, 0 and false, e.g. a menu-bar entry has no "name"; a line that
// is not a JSON object gives a Widget with no class.
Widget fromJson(const QJsonObject& o) {
    Widget w;
    w.cls = o.value("class").toString();
    w.name = o.value("name").toString();
    w.path = o.value("path").toString();
    w.text = o.value("text").toString();
    w.title = o.value("title").toString();
    w.top = o.value("top").toString();
    w.time = o.value("time").toString();
    w.rect = QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("w").toInt(),
                   o.value("h").toInt());
    w.visible = o.value("visible").toBool();
    w.hidden = o.value("hidden").toBool();
    w.enabled = o.value("enabled").toBool();
    w.checked = o.value("checked").toBool();
    w.window = o.value("window").toBool();
    return w;
}

}  // namespace

QList<Widget> WidgetProbeClient::widgets() const {
    QLocalSocket socket;
    socket.connectToServer(m_socket);
    // A probe that does not answer within 5 s gives an empty list.
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("dump\n");
    socket.waitForBytesWritten(5000);
    // The probe answers on the program's GUI thread, then hangs up.
    QByteArray answer;
    // Reads until the probe hangs up or 10 s pass without data; the last readAll picks up bytes
    // that arrived along with the disconnect.
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    QList<Widget> result;
    // Empty lines, such as the one after the final newline, are skipped.
    for (const QByteArray& line : answer.split('\n')) {
        if (!line.isEmpty())
            result << fromJson(QJsonDocument::fromJson(line).object());
    }
    return result;
}

Widget WidgetProbeClient::named(const QString& name) const {
    // Unlike find, this ignores visibility, so a window not shown yet is still returned.
    for (const Widget& w : widgets()) {
        if (w.name == name)
            return w;
    }
    return {};
}

Widget WidgetProbeClient::find(const QString& name, const QString& top) const {
    for (const Widget& w : widgets()) {
        // A null top means any window, while an empty but non-null top matches only windows with
        // no title.
        if (w.visible && w.name == name && (top.isNull() || w.top == top))
            return w;
    }
    return {};
}

Widget WidgetProbeClient::findText(const QString& cls, const QString& text) const {
    // Class and text must match exactly, e.g. ("QPushButton", "OK") does not match "&OK".
    for (const Widget& w : widgets()) {
        if (w.visible && w.cls == cls && w.text == text)
            return w;
    }
    return {};
}
