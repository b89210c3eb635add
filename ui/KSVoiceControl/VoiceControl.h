#pragma once

#include <QWidget>

#include "IBase.h"
#include "Ui_VoiceControl.h"

class VoiceWidget;

// The panel for the microphone and the system sound: switches and volumes go to the audio mixer
// at once, are kept in the configuration and published when a recording starts; the mixer's
// levels show on two meters.
// Thread contract: GUI thread only, except "UPDATE_MIC_VOICE"/"UPDATE_SYS_VOICE" (any thread:
// they only emit signals that reach the meters queued) and "MIC_NOT_FOUND" (moved to the GUI
// thread when it arrives elsewhere).
class VoiceControl : public QWidget, public IBase {
    Q_OBJECT

public:
    explicit VoiceControl(QWidget* parent = nullptr);

    void init() override;
    int recv_msg(const char* msg, void* payload) override;
    QWidget* get_widget() override { return this; }

    const Ui_VoiceControl& ui() const { return m_ui; }
    VoiceWidget* micMeter() const { return m_micMeter; }
    VoiceWidget* sysMeter() const { return m_sysMeter; }

signals:
    void sg_micAudio(qreal level);
    void sg_sysAudio(qreal level);

private slots:
    void slot_delay_send_err();
    void mic_not_found();

private:
    void readConfig();
    void writeConfig();
    void publishSettings();
    void switchMic(bool on);
    void switchSys(bool on);

    Ui_VoiceControl m_ui;
    VoiceWidget* m_micMeter = nullptr;
    VoiceWidget* m_sysMeter = nullptr;
};
