/*
 * Answers a request through the installed presenter if there is one; otherwise it echoes the text
 * to stderr and shows a modal box when dialogs can be shown. ask and set_presenter share one
 * function-local static presenter.
 */
#include "PromptBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "TZDisplay.h"

namespace {

PromptBox::Presenter& presenter() {
    static PromptBox::Presenter instance;
    return instance;
}

}  // namespace

bool PromptBox::ask(const Request& request) {
    if (presenter())
        return presenter()(request);
    std::fprintf(stderr, "Kestrova: %s\n", request.text.toUtf8().constData());
    std::fflush(stderr);
    if (!TZDisplay::can_show_dialogs())
        return false;
    QMessageBox box(QMessageBox::Information, request.caption, request.text);
    box.setObjectName(QStringLiteral("PromptBox"));
    QPushButton* accept = box.addButton(request.acceptButton, QMessageBox::AcceptRole);
    box.setDefaultButton(accept);
    if (!request.rejectButton.isEmpty())
        box.setEscapeButton(box.addButton(request.rejectButton, QMessageBox::RejectRole));
    box.exec();
    return box.clickedButton() == accept;
}

PromptBox::Presenter PromptBox::set_presenter(Presenter replacement) {
    // Moving out of the static hands the caller the previous presenter; an empty replacement tests
    // false in ask, so the box is used again.
    Presenter old = std::move(presenter());
    presenter() = std::move(replacement);
    return old;
}
