/*
 * Builds the status bar's widgets on the form and places them in one grid row with no margins; the
 * texts go through tr() under the StateBar context.
 */
#include "Ui_StateBar.h"

#include <QFrame>
#include <QGridLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QWidget>

namespace {

// A sunken vertical line that separates two groups in the row.
QFrame* separator(QWidget* form, const char* name) {
    auto* line = new QFrame(form);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

void Ui_StateBar::setupUi(QWidget* form) {
    form->setObjectName(QStringLiteral("StateBar"));
    form->setWindowTitle(QStringLiteral("Form"));
    form->resize(698, 27);

    gridLayout = new QGridLayout(form);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    label = new QLabel(tr("时间："), form);
    label->setObjectName(QStringLiteral("label"));

    lcd_time = new QLCDNumber(form);
    lcd_time->setObjectName(QStringLiteral("lcd_time"));
    lcd_time->setMinimumWidth(80);
    // Eight digits fit "hh:mm:ss"; StateBar::update_timer widens the display when a longer text
    // arrives.
    lcd_time->setDigitCount(8);
    lcd_time->setMode(QLCDNumber::Dec);
    lcd_time->setSegmentStyle(QLCDNumber::Flat);
    lcd_time->setSmallDecimalPoint(false);

    line_2 = separator(form, "line_2");
    label_2 = new QLabel(tr("状态："), form);
    label_2->setObjectName(QStringLiteral("label_2"));
    lb_state = new QLabel(tr("准备已就绪..."), form);
    lb_state->setObjectName(QStringLiteral("lb_state"));
    line = separator(form, "line");
    lb_cpu = new QLabel(form);
    lb_cpu->setObjectName(QStringLiteral("lb_cpu"));
    // The minimum width keeps the label from collapsing while it is still empty, before the first
    // report.
    lb_cpu->setMinimumWidth(50);
    lb_cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line_3 = separator(form, "line_3");
    lb_encode = new QLabel(form);
    lb_encode->setObjectName(QStringLiteral("lb_encode"));

    // Each widget's column is its place in this array, 0 to 8, so inserting one shifts every later
    // column.
    QWidget* row[] = {label, lcd_time, line_2, label_2, lb_state, line, lb_cpu, line_3, lb_encode};
    int column = 0;
    for (QWidget* widget : row)
        gridLayout->addWidget(widget, 0, column++);
}
