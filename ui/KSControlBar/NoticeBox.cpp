/*
 * Sends information either to an installed presenter or to a parentless message box. The presenter
 * lives in a function-local static, so it exists on first use.
 */
#include "NoticeBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

NoticeBox::Presenter& presenter() {
    static NoticeBox::Presenter current;
    return current;
}

}  // namespace

void NoticeBox::information(const QString& title, const QString& text) {
    if (presenter()) {
        presenter()(title, text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title, text);
    box->addButton(QCoreApplication::translate("NoticeBox", "确定"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once, and WA_DeleteOnClose frees the box when it is dismissed.
    box->open();
}

NoticeBox::Presenter NoticeBox::set_presenter(Presenter replacement) {
    Presenter old = std::move(presenter());
    presenter() = std::move(replacement);
    return old;
}
