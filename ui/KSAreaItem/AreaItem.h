#pragma once

#include <QObject>
#include <QPointer>
#include <QMessageBox>
#include <QRect>

#include "IBase.h"


class Selector;

// The capture-area plug-in: on "SHOT_SCREEN" it hides the main window, opens the selector over a
// snapshot of the desktop and turns the confirmed selection into the recording rectangle
// ("MovieRect", saved as "AreaItem/SelectRect") for the screen item.
// Thread contract: GUI thread only.
class AreaItem : public QObject, public IBase {
    Q_OBJECT

public:
    AreaItem();
    ~AreaItem() override;

    void init() override {}
    int recv_msg(const char* msg, void* payload) override;

    Selector* selector() const { return m_selector; }
    // The notice shown for a selection that is too small, while it is open.
    QMessageBox* notice() const { return m_notice; }

public slots:
    void slot_delay_shot();
    void finishshot(QRect rect);
    void quitshot();

private:
    QRect screenRect() const;
    void showTooSmall(int w, int h);

    Selector* m_selector = nullptr;  // owned
    QPointer<QMessageBox> m_notice;
};
