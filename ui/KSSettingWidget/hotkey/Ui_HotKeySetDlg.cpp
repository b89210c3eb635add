/*
 * Creates the hot-key dialog's widgets as children of the dialog. They are laid out as a title, a
 * two-row grid of label, modifier box and key box, and a button row.
 */
#include "Ui_HotKeySetDlg.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* modifierBox(QDialog* dialog, const char* name) {
    auto* box = new QComboBox(dialog);
    box->setObjectName(QString::fromLatin1(name));
    // Index 0 is no modifier, then Ctrl, Alt and Shift. HotKeySetDlg selects by these indices and
    // matches these texts against PortableText parts, so reordering or renaming the items breaks
    // both.
    box->addItems(
        {QString(), QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift")});
    return box;
}

QComboBox* keyBox(QDialog* dialog, const char* name) {
    auto* box = new QComboBox(dialog);
    box->setObjectName(QString::fromLatin1(name));
    // Twelve items, from F1 at index 0 to F12 at index 11.
    for (int n = 1; n <= 12; ++n)
        box->addItem(QStringLiteral("F%1").arg(n));
    return box;
}

QLabel* label(QDialog* dialog, const char* name, const QString& text) {
    auto* result = new QLabel(text, dialog);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

}  // namespace

void Ui_HotKeySetDlg::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("HotKeyDlg"));
    dialog->setWindowTitle(tr("设置快捷键"));

    // The translated title goes into the rich-text template through arg().
    label_4 = label(dialog, "label_4",
                    QStringLiteral("<html><head/><body><p align=\"center\"><span style=\" "
                                   "font-size:12pt; font-weight:600; color:#55aa00;\">"
                                   "%1</span></p></body></html>")
                        .arg(tr("快捷键设置")));
    label_4->setTextFormat(Qt::RichText);
    label_4->setAlignment(Qt::AlignCenter);

    label_2 = label(dialog, "label_2", tr("开始|暂停:"));
    cbBox_start_Modifer = modifierBox(dialog, "cbBox_start_Modifer");
    cbBox_start_key = keyBox(dialog, "cbBox_start_key");
    label_3 = label(dialog, "label_3", tr("停     止:"));
    cbBox_stop_Modifer = modifierBox(dialog, "cbBox_stop_Modifer");
    cbBox_stop_key = keyBox(dialog, "cbBox_stop_key");

    btn_default = new QPushButton(dialog);
    btn_default->setObjectName(QStringLiteral("btn_default"));
    btn_default->setToolTip(tr("恢复默认设置"));
    // The button has only an icon, so the tooltip is its only text.
    btn_default->setIcon(QIcon(QStringLiteral(":/images/reset.png")));
    btn_save = new QPushButton(tr("保存"), dialog);
    btn_save->setObjectName(QStringLiteral("btn_save"));
    btn_cancel = new QPushButton(tr("取消"), dialog);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));

    auto* keys = new QGridLayout();
    keys->addWidget(label_2, 0, 0);
    keys->addWidget(cbBox_start_Modifer, 0, 1);
    keys->addWidget(cbBox_start_key, 0, 2);
    keys->addWidget(label_3, 1, 0);
    keys->addWidget(cbBox_stop_Modifer, 1, 1);
    keys->addWidget(cbBox_stop_key, 1, 2);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btn_default);
    // The stretch pushes Save and Cancel to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(btn_save);
    buttons->addWidget(btn_cancel);

    // Passing the dialog as parent makes this its layout; the inner layouts become its children
    // when added.
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label_4);
    layout->addLayout(keys);
    layout->addLayout(buttons);
}
