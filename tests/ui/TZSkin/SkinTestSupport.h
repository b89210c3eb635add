#pragma once

#include <QCloseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

// A content widget of a known size that counts how often it was asked to close.
class CountingContent : public QWidget {
public:
    explicit CountingContent(const QString& name = QStringLiteral("SampleWindow")) {
        setObjectName(name);
        setWindowTitle(QStringLiteral("Sample window"));
        resize(400, 300);
    }
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->accept();
    }
};

// Pointer helpers that speak in global coordinates, as a user's pointer does, so they stay
// right while the window under the pointer moves or resizes.
inline void pressAt(QWidget* widget, const QPoint& global) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(global));
}
inline void moveTo(QWidget* widget, const QPoint& global) {
    QTest::mouseMove(widget, widget->mapFromGlobal(global));
}
inline void releaseAt(QWidget* widget, const QPoint& global) {
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(global));
}

// Shows a window and waits until the platform has it on screen.
inline bool showAndExpose(QWidget* window) {
    window->show();
    return QTest::qWaitForWindowExposed(window);
}
