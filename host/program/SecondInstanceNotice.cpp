/*
 * Writes the notice to stderr first, so a run without a usable display still reports it, then
 * shows a modal information box only when dialogs can be shown.
 */
#include "SecondInstanceNotice.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "TZDisplay.h"

void SecondInstanceNotice::show() {
    const QString caption = QStringLiteral("Kestrova [Ombrel]");
    const QString text = tr("  软件正在运行中...... ");
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (!TZDisplay::can_show_dialogs())
        return;

    QMessageBox box(QMessageBox::Information, caption, text);
    box.addButton(tr("确定"), QMessageBox::AcceptRole);
    box.exec();
}
