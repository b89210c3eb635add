#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// One widget of the program under test as the widget probe saw it (see WidgetProbe.cpp).
struct Widget {
    QString cls, name, path, text, title, top, time;
    QRect rect;
    bool visible = false, enabled = false, checked = false, window = false;
    // Would stay unseen even with its window shown (it or a parent in between is hidden).
    bool hidden = false;

    bool found() const { return !cls.isEmpty(); }
    QPoint center() const { return rect.center(); }
};

// Asks the probe inside the program for its widgets. Each call is one fresh snapshot; an empty
// list means the program does not answer (not started yet, or gone).
// Used from the test thread only.
class WidgetProbeClient {
public:
    explicit WidgetProbeClient(const QString& socket) : m_socket(socket) {}

    QList<Widget> widgets() const;
    // The visible widget with this object name; with `top`, only in the window of that title.
    Widget find(const QString& name, const QString& top = QString()) const;
    // The widget with this object name, seen or not (a window not shown yet).
    Widget named(const QString& name) const;
    // The visible widget of this class showing exactly this text.
    Widget findText(const QString& cls, const QString& text) const;

private:
    QString m_socket;
};
