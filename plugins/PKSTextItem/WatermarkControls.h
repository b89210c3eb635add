#pragma once

#include <QObject>
#include <QPointer>
#include <QToolButton>

class QAction;
class QMenu;
class QWidget;

// The watermark's control-bar button and plug-in menu. The button and the menu's "显示水印"
// entry are one switch: changing either (or setShown) keeps the other in step.
// Used on the GUI thread. The button and the menu have no parent: the control bar's layout
// takes the button, the host's plug-in menu hangs the menu under its entry.
class WatermarkControls : public QObject {
    Q_OBJECT

public:
    explicit WatermarkControls(QObject* parent = nullptr);
    ~WatermarkControls() override;

    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    QAction* showAction() const { return m_showAction; }
    QAction* textAction() const { return m_textAction; }
    QAction* colourAction() const { return m_colourAction; }
    QAction* clockAction() const { return m_clockAction; }

    // Sets the switches without emitting anything.
    void setShown(bool on);
    void setClock(bool on);

signals:
    void shownToggled(bool on);
    void clockToggled(bool on);
    void textRequested();
    void colourRequested();

private:
    // Guarded: the layout that takes the button may delete it before us.
    QPointer<QToolButton> m_button;
    QMenu* m_menu;
    QAction* m_showAction;
    QAction* m_textAction;
    QAction* m_colourAction;
    QAction* m_clockAction;
};
