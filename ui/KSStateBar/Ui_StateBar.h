#pragma once

#include <QCoreApplication>

class QGridLayout;
class QFrame;
class QLabel;
class QLCDNumber;
class QWidget;

// The status bar's controls, left to right in one grid row. The widgets belong to the form.
class Ui_StateBar {
    Q_DECLARE_TR_FUNCTIONS(StateBar)

public:
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLCDNumber* lcd_time = nullptr;
    QFrame* line_2 = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* lb_state = nullptr;
    QFrame* line = nullptr;
    QLabel* lb_cpu = nullptr;
    QFrame* line_3 = nullptr;
    QLabel* lb_encode = nullptr;

    void setupUi(QWidget* form);
};
