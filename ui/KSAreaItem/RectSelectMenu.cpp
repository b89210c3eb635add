/*
 * Confirm and cancel buttons whose clicks are re-emitted as sig_ok and sig_cancel; Selector
 * connects to both and positions the widget beside the selection.
 */
#include "RectSelectMenu.h"

#include <QGridLayout>
#include <QIcon>
#include <QToolButton>

namespace {

QToolButton* menuButton(QWidget* parent, const char* name, const QString& text, const char* icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // The icon comes from a Qt resource path; if the resource is absent, QIcon is null and the
    // button shows its text alone.
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

}  // namespace

RectSelectMenu::RectSelectMenu(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RectSelectMenu"));
    // Selector reads this widget's height once, on its first menu placement, to decide between
    // above and below.
    resize(135, 48);
    // Painted over the snapshot: a plain background keeps the buttons readable.
    setAutoFillBackground(true);
    auto* layout = new QGridLayout(this);
    m_ok = menuButton(this, "toolButton_ok", tr("确定"), ":/images/ok.png");
    m_cancel = menuButton(this, "toolButton_cancel", tr("取消"), ":/images/cancel.png");
    layout->addWidget(m_ok, 0, 0);
    layout->addWidget(m_cancel, 0, 1);
    // Explicit connections rather than by-name auto-connection, which warns on every miss.
    connect(m_ok, &QToolButton::clicked, this, &RectSelectMenu::on_toolButton_ok_clicked);
    connect(m_cancel, &QToolButton::clicked, this, &RectSelectMenu::on_toolButton_cancel_clicked);
}

void RectSelectMenu::on_toolButton_ok_clicked() {
    emit sig_ok();
}

void RectSelectMenu::on_toolButton_cancel_clicked() {
    emit sig_cancel();
}
