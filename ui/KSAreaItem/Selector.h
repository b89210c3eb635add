#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include "SelectionFrame.h"

class RectSelectMenu;

// The full-screen window in which the user picks the area to record: a frozen snapshot of the
// desktop under a veil, the selection shown clear with grips, an information box and the
// confirm / cancel menu. Drag a grip to resize, drag the inside to move; double click or Return
// confirms, Escape cancels. Thread contract: GUI thread only.
class Selector : public QWidget {
    Q_OBJECT

public:
    explicit Selector(QWidget* parent = nullptr);

    // Takes a snapshot of the whole desktop, then the selection (see the overload).
    void init(const QRect& selection);
    // Uses the given snapshot. An empty selection starts 100 pixels in from the available area's
    // top-left and 350 pixels smaller; any other is kept on the snapshot.
    void init(const QRect& selection, const QPixmap& snapshot);
    // Shows the window over the whole desktop and gives it the keyboard.
    void showOnDesktop();

    QRectF selection() const { return m_frame.rect(); }
    const SelectionFrame& frame() const { return m_frame; }
    AnchorPos currentAnchor() const { return m_anchor; }
    RectSelectMenu* menu() const { return m_menu; }
    // The information box's place and text for the current selection.
    QRect infoBoxRect() const;
    QString infoText() const;

signals:
    void sg_ok(QRect rect);
    void sg_cancel();
    void sg_save(bool save);

public slots:
    void slot_ok();
    void slot_cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changeRect(AnchorPos anchor, const QPointF& delta);
    void updateCursor();
    void updateMenuPos();

    QPixmap m_snapshot;
    QPixmap m_selectedPart;
    int m_width = 0;
    int m_height = 0;
    RectSelectMenu* m_menu;
    SelectionFrame m_frame;
    AnchorPos m_anchor = AnchorOutside;
    QPointF m_pressPos;
    int m_menuHeight = -1;  // taken from the menu the first time it is placed
};
