/*
 * Shows the manager's two hot keys as a modifier box and a key box each, and writes the user's
 * choice back on save. Every row is offered to the manager, and a refused key raises a question
 * whose answer either keeps the dialog open or moves on. The config is exported only when the loop
 * runs through.
 */
#include "HotKeySetDlg.h"

#include <QComboBox>
#include <QPushButton>

#include "SettingMessageBox.h"
#include "Ui_HotKeySetDlg.h"
#include "gx_hotkeymgr.h"

namespace {

// Compared with question()'s result; they follow the order of the two button labels passed in
// saveValue.
enum { kResetAgain = 0, kUnderstood = 1 };

// Joins the two box texts in PortableText form, so "Ctrl" and "F1" give "Ctrl+F1"; an empty
// modifier gives the key alone.
QString chosenText(const QComboBox* modifier, const QComboBox* key) {
    if (key->currentText().isEmpty())
        return modifier->currentText();
    if (modifier->currentText().isEmpty())
        return key->currentText();
    return modifier->currentText() + QStringLiteral("+") + key->currentText();
}

}  // namespace

HotKeySetDlg::HotKeySetDlg(QWidget* parent, GXHotKeyMgr* manager)
    : QDialog(parent), m_ui(new Ui_HotKeySetDlg), m_manager(manager) {
    if (!m_manager)
        m_manager = GXHotKeyMgr::instance();
    m_ui->setupUi(this);
    connect(m_ui->btn_save, &QPushButton::clicked, this, &HotKeySetDlg::on_btn_save_clicked);
    connect(m_ui->btn_cancel, &QPushButton::clicked, this, &HotKeySetDlg::on_btn_cancel_clicked);
    connect(m_ui->btn_default, &QPushButton::clicked, this, &HotKeySetDlg::on_btn_default_clicked);
    // Must follow setupUi, since it fills the boxes setupUi creates.
    readValue();
}

HotKeySetDlg::~HotKeySetDlg() {
    delete m_ui;
}

void HotKeySetDlg::readValue() {
    showValue(GSC_START_PAUSE, m_ui->cbBox_start_Modifer, m_ui->cbBox_start_key);
    showValue(GSC_STOP, m_ui->cbBox_stop_Modifer, m_ui->cbBox_stop_key);
}

// Both boxes are reset first, so an unmatched part leaves index 0: no modifier, or F1. For
// "Ctrl+F2" the parts are "Ctrl" and "F2", and each box takes the first part that equals one of
// its items.
void HotKeySetDlg::showValue(int index, QComboBox* modifier, QComboBox* key) {
    QKeySequence sequence;
    m_manager->getShortCut(static_cast<GSC>(index), sequence);
    const QString text = sequence.toString(QKeySequence::PortableText);
    modifier->setCurrentIndex(0);
    key->setCurrentIndex(0);
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (QComboBox* box : {modifier, key}) {
        for (const QString& part : parts) {
            const int found = box->findText(part, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (found >= 0) {
                box->setCurrentIndex(found);
                break;
            }
        }
    }
}

bool HotKeySetDlg::saveValue() {
    const QComboBox* boxes[GSC_Length][2] = {{m_ui->cbBox_start_Modifer, m_ui->cbBox_start_key},
                                             {m_ui->cbBox_stop_Modifer, m_ui->cbBox_stop_key}};
    // Row i is passed as GSC i, so the rows must follow that enum's order. Keys set in earlier
    // rows stay set in the manager even when a later refusal returns false.
    for (int i = 0; i < GSC_Length; ++i) {
        const QString text = chosenText(boxes[i][0], boxes[i][1]);
        if (m_manager->setShortCut(static_cast<GSC>(i),
                                   QKeySequence(text, QKeySequence::PortableText)))
            continue;
        const int answer = SettingMessageBox::question(
            this, tr("提示"), tr("快捷键 '%1' 已经被占用,是否重新设置?").arg(text),
            {tr("重新设置"), tr("我知道了")}, kResetAgain, kUnderstood);
        // The other answer moves on to the next row and still exports.
        if (answer == kResetAgain)
            return false;
    }
    m_manager->exportToCfg();
    return true;
}

void HotKeySetDlg::on_btn_save_clicked() {
    if (saveValue())
        closeWindow();
}

void HotKeySetDlg::on_btn_cancel_clicked() {
    closeWindow();
}

// With the boxes' items this selects Ctrl+F1 for start/pause and Ctrl+F2 for stop; nothing is
// stored until Save.
void HotKeySetDlg::on_btn_default_clicked() {
    m_ui->cbBox_start_Modifer->setCurrentIndex(1);
    m_ui->cbBox_start_key->setCurrentIndex(0);
    m_ui->cbBox_stop_Modifer->setCurrentIndex(1);
    m_ui->cbBox_stop_key->setCurrentIndex(1);
}

void HotKeySetDlg::closeWindow() {
    // Inside a skinned frame window() is the frame; on its own it is this dialog.
    window()->close();
}
