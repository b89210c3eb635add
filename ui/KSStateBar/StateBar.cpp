#include "StateBar.h"

#include <QLCDNumber>
#include <QLabel>
#include <QMetaObject>
#include <cstring>

const char* const StateBar::kNormalCpuStyle =
    "QLabel{background: rgba(0, 255, 0, 0);  font-size:18px;}";
const char* const StateBar::kAlarmCpuStyle =
    "QLabel{background-color: rgb(255, 0, 0); font-size:18px;}";

StateBar::StateBar(const CpuSources& sources, QWidget* parent)
    : QWidget(parent), m_cpuSources(sources) {
    m_ui.setupUi(this);
    update_timer(QStringLiteral("00:00:00"));
}

StateBar::~StateBar() {
    // The monitor's callback posts to this object; it must be quiet before the object goes.
    if (m_cpuMonitor)
        m_cpuMonitor->stop();
}

void StateBar::init() {
    m_ui.lb_cpu->setStyleSheet(QString::fromLatin1(kNormalCpuStyle));
    if (m_cpuMonitor)
        return;
    m_cpuMonitor = std::make_unique<CpuMonitor>(
        m_cpuSources, [this](const CpuReport& report) { setCpu(report.system, report.process); });
    m_cpuMonitor->start(QThread::LowPriority);
}

int StateBar::recv_msg(const char* msg, void* payload) {
    if (!msg)
        return true;
    // The sender's buffer lives only during the call: copy it now, touch widgets later on the
    // GUI thread. A null text shows as empty.
    const QString text = QString::fromUtf8(payload ? static_cast<const char*>(payload) : "");
    if (!strcmp(msg, "UPDATE_STATE"))
        QMetaObject::invokeMethod(this, "update_state", Qt::QueuedConnection, Q_ARG(QString, text));
    else if (!strcmp(msg, "UPDATE_TIMER"))
        QMetaObject::invokeMethod(this, "update_timer", Qt::QueuedConnection, Q_ARG(QString, text));
    else if (!strcmp(msg, "UPDATE_ENCODE"))
        QMetaObject::invokeMethod(this, "update_encode", Qt::QueuedConnection,
                                  Q_ARG(QString, text));
    return true;
}

void StateBar::update_state(const QString& text) {
    m_ui.lb_state->setText(text);
}

void StateBar::update_timer(const QString& text) {
    // Past 99 hours the text outgrows the eight places; a fixed count would cut off the hours.
    if (text.size() > m_ui.lcd_time->digitCount())
        m_ui.lcd_time->setDigitCount(int(text.size()));
    m_ui.lcd_time->display(text);
    m_timeText = text;
}

void StateBar::update_encode(const QString& text) {
    m_ui.lb_encode->setText(text);
}

void StateBar::setCpu(double systemLoad, double processLoad) {
    QMetaObject::invokeMethod(this, "update_cpu", Qt::QueuedConnection,
                              Q_ARG(int, int(systemLoad)), Q_ARG(float, float(processLoad)));
}

void StateBar::update_cpu(int systemLoad, float processLoad) {
    // A load clamped to 100 is no reading worth showing; the label keeps its last state.
    if (systemLoad == 100)
        return;
    const QString text = QString::asprintf("cpu:%2.1f%%", double(processLoad));
    m_ui.lb_cpu->setStyleSheet(
        QString::fromLatin1(systemLoad >= 80 ? kAlarmCpuStyle : kNormalCpuStyle));
    m_ui.lb_cpu->setText(text);
}
