/*
 * Builds a skinned window's title bar and drives the window from it. The buttons close, minimise
 * or toggle the skin's own maximise, and a left-button press on the bar starts a drag. Each move
 * places the window at pointer minus the offset stored on the press, or hands the drag to the
 * desktop where it moves windows itself. A maximised window is restored under the pointer on the
 * tenth move.
 */
#include "HeadProxy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "DesktopMoves.h"
#include "SkinWidget.h"

// The bar keeps a fixed height of kHeight (38) pixels. The stretch pushes the three buttons to the
// right edge; the icon and title stay hidden until setIcon or setTitle is called.
HeadProxy::HeadProxy(SkinWidget* window) : QWidget(window), m_window(window) {
    setFixedHeight(m_height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->setSpacing(4);

    m_iconLabel = new QLabel(this);
    m_iconLabel->hide();
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("title_label"));
    m_titleLabel->hide();
    m_minBtn = makeButton(":/images/tz.mini.png");
    m_maxBtn = makeButton(":/images/tz.max.png");
    m_closeBtn = makeButton(":/images/tz.close.png");
    m_closeBtn->setObjectName(QStringLiteral("close_btn"));

    layout->addWidget(m_iconLabel);
    layout->addWidget(m_titleLabel);
    layout->addStretch(3);
    layout->addWidget(m_minBtn);
    layout->addWidget(m_maxBtn);
    layout->addWidget(m_closeBtn);

    connect(m_closeBtn, &QToolButton::clicked, m_window, [this] { m_window->close(); });
    connect(m_minBtn, &QToolButton::clicked, m_window, [this] { m_window->showMinimized(); });
    connect(m_maxBtn, &QToolButton::clicked, this, &HeadProxy::adjust_window);
}

// Every button is 32×32 with a 24 px icon and takes no focus, so clicking it leaves keyboard focus
// in the content.
QToolButton* HeadProxy::makeButton(const char* icon) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    button->setIconSize(QSize(24, 24));
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    return button;
}

void HeadProxy::setTitle(const QString& title) {
    m_titleLabel->setText(title);
    m_titleLabel->show();
}

void HeadProxy::setIcon(const QIcon& icon) {
    m_iconLabel->setPixmap(icon.pixmap(QSize(24, 24)));
    m_iconLabel->setFixedSize(24, 24);
    m_iconLabel->show();
}

void HeadProxy::setTitleBarColor(const QColor& color) {
    m_color = color;
    update();
}

void HeadProxy::hideMinBtn(bool hide) {
    m_minBtn->setVisible(!hide);
}

void HeadProxy::hideMaxBtn(bool hide) {
    m_maxBtn->setVisible(!hide);
    // Double clicking the bar maximises only while the maximise button is visible.
    m_dblClickMax = !hide;
}

void HeadProxy::hideCloseBtn(bool hide) {
    m_closeBtn->setVisible(!hide);
}

// The max button's icon shows what its next click will do: the restore glyph while maximised, the
// maximise glyph otherwise.
void HeadProxy::adjust_window() {
    if (m_window->isMaximizedSkin()) {
        m_window->showNormal();
        m_maxBtn->setIcon(QIcon(QStringLiteral(":/images/tz.max.png")));
    } else {
        m_window->showMaximized();
        m_maxBtn->setIcon(QIcon(QStringLiteral(":/images/tz.window.png")));
    }
}

void HeadProxy::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRect(rect());
}

void HeadProxy::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    // Offset from the window's top-left corner to the pointer in global coordinates, kept for the
    // whole drag.
    m_dragOffset = global - m_window->pos();
    m_pressed = true;
    m_pressPos = global;
}

void HeadProxy::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (DesktopMoves::active()) {
        handOverMove();
        return;
    }
    if (!m_window->isMaximizedSkin()) {
        m_maxMoveCount = 0;
        m_window->move(global - m_dragOffset);
        return;
    }
    // While maximised, only the kRestoreAfterMoves-th move (the tenth) restores the window.
    if (++m_maxMoveCount >= kRestoreAfterMoves) {
        m_maxMoveCount = 0;
        move_adjust(global);
    }
}

void HeadProxy::mouseReleaseEvent(QMouseEvent*) {
    m_pressed = false;
}

void HeadProxy::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dblClickMax)
        adjust_window();
}

void HeadProxy::handOverMove() {
    // Started on the first move, not on the press, so that a double click still maximises.
    if (m_window->isMaximizedSkin()) {
        if (++m_maxMoveCount < kRestoreAfterMoves)
            return;
        adjust_window();
    }
    m_maxMoveCount = 0;
    // The desktop follows the pointer until the button goes up; the release may never reach
    // this bar, so the drag ends here.
    m_pressed = false;
    DesktopMoves::startMove(m_window);
}

void HeadProxy::move_adjust(const QPoint& globalPos) {
    adjust_window();
    const QRect desktop = m_window->availableRect();
    m_window->move(desktop.topLeft());
    const int width = m_window->width();
    // Centres the restored width on the press point, clamped into the desktop. With a desktop from
    // 0 to 1920 and a width of 800, a press at x 100 gives -300, clamped to 0. A press at 1900
    // gives 1500, whose right edge 2300 passes 1920, so left becomes 1120.
    int left = m_pressPos.x() - width / 2;
    if (left < desktop.left())
        left = desktop.left();
    if (left + width > desktop.left() + desktop.width())
        left = desktop.left() + desktop.width() - width;
    m_window->move(left, desktop.top());
    // The offset is taken afresh so the following moves keep the window at this spot relative to
    // the pointer.
    m_dragOffset = globalPos - m_window->pos();
}
