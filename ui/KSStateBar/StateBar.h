#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "CpuMonitor.h"
#include "IBase.h"
#include "Ui_StateBar.h"

// The strip under the main window's controls: elapsed time, state text, encoder report, CPU load.
// Thread contract: recv_msg may be called on any thread and only posts queued calls; every slot
// and widget runs on the GUI thread; the CPU monitor posts its reports the same way.
class StateBar : public QWidget, public IBase {
    Q_OBJECT

public:
    static const char* const kNormalCpuStyle;
    static const char* const kAlarmCpuStyle;

    explicit StateBar(const CpuSources& sources = CpuSources(), QWidget* parent = nullptr);
    // Stops the CPU thread before the widgets go.
    ~StateBar() override;

    void init() override;
    int recv_msg(const char* msg, void* payload) override;
    QWidget* get_widget() override { return this; }

    const Ui_StateBar& ui() const { return m_ui; }
    // The text last shown on the time display (an LCD number has no text of its own).
    QString timeText() const { return m_timeText; }

public slots:
    void update_state(const QString& text);
    void update_timer(const QString& text);
    void update_encode(const QString& text);
    void update_cpu(int systemLoad, float processLoad);

private:
    void setCpu(double systemLoad, double processLoad);

    Ui_StateBar m_ui;
    QString m_timeText;
    const CpuSources m_cpuSources;
    std::unique_ptr<CpuMonitor> m_cpuMonitor;
};
