/*
 * Full-screen frameless window showing a veiled desktop snapshot, with the selection drawn
 * unveiled. init() must run before showOnDesktop(): it sets the snapshot, the SelectionFrame
 * limits and the starting rectangle. Moves with no button pressed choose the anchor and cursor;
 * left-button moves drag by the delta since the previous event and move the RectSelectMenu. A
 * double-click, Return or the menu's confirm hides the window and emits sg_ok; Escape or cancel
 * emits sg_cancel.
 */
#include "Selector.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "RectSelectMenu.h"

namespace {

// Size of the coordinates box in pixels, used both for placing and painting it.
constexpr int kInfoWidth = 200;
constexpr int kInfoHeight = 72;

QScreen* desktopScreen() {
    return QGuiApplication::primaryScreen();
}

}  // namespace

Selector::Selector(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_menu(new RectSelectMenu(this)) {
    setObjectName(QStringLiteral("Selector"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_menu, &RectSelectMenu::sig_ok, this, &Selector::slot_ok);
    connect(m_menu, &RectSelectMenu::sig_cancel, this, &Selector::slot_cancel);
}

void Selector::init(const QRect& selection) {
    QScreen* screen = desktopScreen();
    // Window 0 is the root window: the whole virtual desktop.
    QPixmap snapshot = screen ? screen->grabWindow(0) : QPixmap();
    if (snapshot.isNull()) {
        // A desktop that refuses to be grabbed still gets a usable (black) selector.
        const QSize size = screen ? screen->virtualGeometry().size() : QSize(1920, 1080);
        snapshot = QPixmap(size);
        snapshot.fill(Qt::black);
    }
    init(selection, snapshot);
}

void Selector::init(const QRect& selection, const QPixmap& snapshot) {
    m_snapshot = snapshot;
    m_width = snapshot.width();
    m_height = snapshot.height();
    m_frame = SelectionFrame(QSizeF(m_width, m_height));
    QRectF start = selection;
    // Only a 0x0 selection takes the default, inset 100 at top and left and 250 at right and
    // bottom. Example: 1920x1040 available at the origin gives (100,100,1570,690).
    if (selection.width() == 0 && selection.height() == 0) {
        QScreen* screen = desktopScreen();
        const QRect a = screen ? screen->availableGeometry() : QRect(0, 0, m_width, m_height);
        start = QRectF(a.left() + 100, a.top() + 100, a.width() - 350, a.height() - 350);
    }
    // A remembered selection from a larger desktop would otherwise lie out of reach.
    m_frame.setRect(m_frame.adjusted(start));
    // Until the first hover sets an anchor, a press-drag changes nothing, since SelectionFrame
    // ignores AnchorOutside.
    m_anchor = AnchorOutside;
    setGeometry(0, 0, m_width, m_height);
    updateMenuPos();
}

void Selector::showOnDesktop() {
    setGeometry(0, 0, m_width, m_height);
    showFullScreen();
    raise();
    activateWindow();
    setFocus();
}

QRect Selector::infoBoxRect() const {
    const QRectF sel = m_frame.rect();
    // The box starts 5 px right of the selection's left edge and is pulled back to end at the
    // window's right edge. It sits above the selection when more than 72 px lie above, else over
    // its top.
    int left = int(sel.left()) + 5;
    if (left + kInfoWidth > m_width)
        left = m_width - kInfoWidth;
    const int top = sel.top() > kInfoHeight ? int(sel.top()) - kInfoHeight : int(sel.top());
    return QRect(left, top, kInfoWidth, kInfoHeight);
}

QString Selector::infoText() const {
    const QRectF sel = m_frame.rect();
    return tr(" x:%1,y:%2 [%3x%4] \n 鼠标双击, 确定选区!")
        .arg(int(sel.left()), 3)
        .arg(int(sel.top()), 3)
        .arg(sel.width())
        .arg(sel.height());
}

void Selector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, m_snapshot);
    // The veil covers the whole snapshot; the selected part is redrawn over it uncovered below.
    painter.fillRect(rect(), QColor(30, 90, 30, 70));

    const QRectF sel = m_frame.rect();
    painter.setPen(QPen(Qt::blue, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawRect(sel);
    // The selection shows the desktop as it is, without the veil.
    const QRect whole = sel.toRect();
    // A new copy on every paint, so the unveiled part follows each drag step.
    m_selectedPart = m_snapshot.copy(whole);
    painter.drawPixmap(whole.topLeft(), m_selectedPart);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::blue);
    for (int i = 0; i < SelectionFrame::kGripCount; ++i)
        painter.drawRect(m_frame.grip(i));

    const QRect box = infoBoxRect();
    painter.fillRect(box, QColor(129, 166, 117, 160));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, infoText());
}

void Selector::mousePressEvent(QMouseEvent* event) {
    m_pressPos = event->position();
}

void Selector::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // The anchor found while hovering stays fixed for the whole drag; hovering with no button
    // tests it again.
    if (event->buttons() & Qt::LeftButton) {
        changeRect(m_anchor, pos - m_pressPos);
        m_pressPos = pos;
        update();
        updateMenuPos();
    } else if (event->buttons() == Qt::NoButton) {
        m_anchor = m_frame.hitTest(pos);
        updateCursor();
    }
}

void Selector::mouseDoubleClickEvent(QMouseEvent*) {
    slot_ok();
}

void Selector::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        slot_cancel();
    else if (event->key() == Qt::Key_Return)
        slot_ok();
    else
        event->ignore();
}

void Selector::changeRect(AnchorPos anchor, const QPointF& delta) {
    m_frame.changeRect(anchor, delta);
}

void Selector::updateCursor() {
    setCursor(GripGeometry::cursorFor(m_anchor));
}

void Selector::updateMenuPos() {
    if (m_menuHeight < 0)
        m_menuHeight = m_menu->geometry().height();
    const QRectF sel = m_frame.rect();
    int top;
    // Below when the gap under the selection exceeds the menu height plus 9; else above, or inside
    // the top edge if above would be cut off. Example: window 1080 tall, menu 48, bottom 1000: the
    // gap of 80 exceeds 57, so the top is 1010.
    if (m_menuHeight + 9 < m_height - sel.bottom()) {
        top = int(sel.bottom()) + 10;
    } else {
        top = int(sel.top()) - m_menuHeight - 10;
        if (top < 0)
            top = int(sel.top()) + 10;
    }
    // Right-aligned 10 px inside the selection's right edge.
    m_menu->move(int(sel.right()) - m_menu->width() - 10, top);
    // Takes focus back so that Escape and Return keep reaching keyPressEvent.
    setFocus();
}

void Selector::slot_ok() {
    hide();
    const QRectF sel = m_frame.rect();
    // Each side is rounded on its own, so a selection 99.6 wide is reported as 100 wide.
    emit sg_ok(QRect(qRound(sel.left()), qRound(sel.top()), qRound(sel.width()),
                     qRound(sel.height())));
}

void Selector::slot_cancel() {
    hide();
    emit sg_cancel();
}
