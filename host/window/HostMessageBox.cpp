/*
 * Shows host information messages: every text goes first to an installed presenter if there is
 * one, otherwise to stderr and, where TZDisplay allows dialogs, to a modal box.
 */
#include "HostMessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "TZDisplay.h"

namespace {

// Created on first use; set_presenter swaps it and returns the previous one.
HostMessageBox::Presenter& presenter() {
    static HostMessageBox::Presenter instance;
    return instance;
}

}  // namespace

void HostMessageBox::information(const QString& text) {
    if (presenter()) {
        presenter()(text);
        return;
    }
    std::fprintf(stderr, "Kestrova: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    // Without a display for dialogs, stderr is the only output.
    if (!TZDisplay::can_show_dialogs())
        return;
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kCaption), text);
    box.setObjectName(QStringLiteral("HostMessageBox"));
    box.addButton(tr(kButton), QMessageBox::AcceptRole);
    box.exec();
}

HostMessageBox::Presenter HostMessageBox::set_presenter(Presenter replacement) {
    Presenter old = std::move(presenter());
    presenter() = std::move(replacement);
    return old;
}
