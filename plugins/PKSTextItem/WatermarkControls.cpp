/*
 * Builds the watermark's checkable tool button and its menu of four actions, and turns user input
 * into the class's signals. A toggle of the button or of the show action goes through setShown,
 * which sets both with their signals blocked. Only then is shownToggled emitted, once, so
 * listeners never see the two switches disagree. The clock, text and colour actions are forwarded
 * as signals with no local state.
 */
#include "WatermarkControls.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

WatermarkControls::WatermarkControls(QObject* parent)
    : QObject(parent),
      m_button(new QToolButton()),
      m_menu(new QMenu()),
      m_showAction(m_menu->addAction(tr("显示水印"))),
      m_textAction(m_menu->addAction(tr("设置文字…"))),
      m_colourAction(m_menu->addAction(tr("文字颜色…"))),
      m_clockAction(m_menu->addAction(tr("时钟模式"))) {
    m_button->setObjectName(QStringLiteral("tb_text_watermark"));
    m_button->setText(tr("水印"));
    m_button->setToolTip(tr("显示或隐藏文字水印"));
    m_button->setCheckable(true);
    m_showAction->setCheckable(true);
    m_clockAction->setCheckable(true);

    connect(m_button.data(), &QToolButton::toggled, this, [this](bool on) {
        setShown(on);
        emit shownToggled(on);
    });
    connect(m_showAction, &QAction::toggled, this, [this](bool on) {
        setShown(on);
        emit shownToggled(on);
    });
    connect(m_clockAction, &QAction::toggled, this, &WatermarkControls::clockToggled);
    connect(m_textAction, &QAction::triggered, this, &WatermarkControls::textRequested);
    connect(m_colourAction, &QAction::triggered, this, &WatermarkControls::colourRequested);
}

WatermarkControls::~WatermarkControls() {
    // The button normally belongs to the control bar's layout by now; only a button nobody
    // took is still ours.
    if (m_button && !m_button->parent())
        delete m_button.data();
    // The menu has no parent, so it is deleted here; addAction made the actions its children, and
    // they go with it.
    delete m_menu;
}

void WatermarkControls::setShown(bool on) {
    const QSignalBlocker buttonBlock(m_button);
    const QSignalBlocker actionBlock(m_showAction);
    if (m_button)
        m_button->setChecked(on);
    m_showAction->setChecked(on);
}

void WatermarkControls::setClock(bool on) {
    const QSignalBlocker block(m_clockAction);
    m_clockAction->setChecked(on);
}
