/*
 * Connects the panel's switches and sliders to the mixer by messages and restores them from the
 * configuration in init. WRITE_CFG saves them, and READY_DATA both saves and publishes them. Mixer
 * levels become signals that feed the two meters. A missing microphone shuts the microphone
 * controls and reports the error either at once or after a delay.
 */
#include "VoiceControl.h"

#include <QMetaObject>
#include <QSlider>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "ICommon.h"
#include "IConfig.h"
#include "VoiceWidget.h"

namespace {

const char kMixer[] = "KSMixAudio";
// Each key names both a configuration entry and a global variable.
const char kIsMic[] = "VoiceControl/isMic";
const char kIsSys[] = "VoiceControl/isSys";
const char kMicValue[] = "VoiceControl/micValue";
const char kSysValue[] = "VoiceControl/sysValue";

VoiceWidget* meterIn(QWidget* container) {
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* meter = new VoiceWidget(container);
    layout->addWidget(meter);
    return meter;
}

// A missing key gives `absent`; both switches pass true, so a first run starts with both sources
// on.
bool readBool(IConfig* config, const char* key, bool absent) {
    const QVariant value = config->read(key);
    return value.isNull() ? absent : value.toBool();
}

// Stored volumes are forced into 0..100 (150 reads as 100, -5 as 0); a missing or non-numeric
// value gives 100.
int readVolume(IConfig* config, const char* key) {
    const QVariant value = config->read(key);
    bool ok = false;
    const int volume = value.toInt(&ok);
    return ok ? qBound(0, volume, 100) : 100;
}

}  // namespace

VoiceControl::VoiceControl(QWidget* parent) : QWidget(parent) {
    m_ui.setupUi(this);
    m_micMeter = meterIn(m_ui.mic_widget);
    m_sysMeter = meterIn(m_ui.sys_widget);
    // Automatic connections: emitted on a mixer thread, the level reaches the meter queued.
    connect(this, &VoiceControl::sg_micAudio, m_micMeter, &VoiceWidget::setLevel);
    connect(this, &VoiceControl::sg_sysAudio, m_sysMeter, &VoiceWidget::setLevel);

    connect(m_ui.tb_mic, &QToolButton::clicked, this, &VoiceControl::switchMic);
    connect(m_ui.tb_sys, &QToolButton::clicked, this, &VoiceControl::switchSys);
    // The payload points at the lambda's own argument, so it is valid only while send_msg runs.
    connect(m_ui.mic_slider, &QSlider::valueChanged, this, [this](int value) {
        send_msg(kMixer, "MIC_VALUE_CHANGE", &value);
    });
    connect(m_ui.sys_slider, &QSlider::valueChanged, this, [this](int value) {
        send_msg(kMixer, "SYS_VALUE_CHANGE", &value);
    });
}

void VoiceControl::init() {
    readConfig();
    // On XP the system sound is turned off and locked; setChecked emits no clicked, so no switch
    // message goes to the mixer from here.
    if (m_common && m_common->is_xp()) {
        m_ui.tb_sys->setChecked(false);
        m_ui.tb_sys->setEnabled(false);
        m_ui.sys_slider->setEnabled(false);
        m_sysMeter->setEnabled(false);
    }
}

int VoiceControl::recv_msg(const char* msg, void* payload) {
    if (!msg)
        return true;
    if (!strcmp(msg, "READY_DATA")) {
        // Saves, then publishes the current state; the published microphone switch is what
        // mic_not_found later reads.
        writeConfig();
        publishSettings();
    } else if (!strcmp(msg, "WRITE_CFG")) {
        writeConfig();
    } else if (!strcmp(msg, "UPDATE_MIC_VOICE")) {
        if (payload)
            emit sg_micAudio(*static_cast<double*>(payload));
    } else if (!strcmp(msg, "UPDATE_SYS_VOICE")) {
        if (payload)
            emit sg_sysAudio(*static_cast<double*>(payload));
    } else if (!strcmp(msg, "MIC_NOT_FOUND")) {
        // Direct on the GUI thread; from elsewhere the widgets are touched later, on their own
        // thread.
        QMetaObject::invokeMethod(this, "mic_not_found", Qt::AutoConnection);
    }
    return true;
}

void VoiceControl::readConfig() {
    if (!m_config)
        return;
    // setValue emits valueChanged when the value changes, so the stored volumes also reach the
    // mixer.
    m_ui.tb_mic->setChecked(readBool(m_config, kIsMic, true));
    m_ui.tb_sys->setChecked(readBool(m_config, kIsSys, true));
    m_ui.mic_slider->setValue(readVolume(m_config, kMicValue));
    m_ui.sys_slider->setValue(readVolume(m_config, kSysValue));
}

void VoiceControl::writeConfig() {
    if (!m_config)
        return;
    m_config->write(kIsMic, m_ui.tb_mic->isChecked());
    m_config->write(kIsSys, m_ui.tb_sys->isChecked());
    m_config->write(kMicValue, m_ui.mic_slider->value());
    m_config->write(kSysValue, m_ui.sys_slider->value());
}

void VoiceControl::publishSettings() {
    if (!m_common)
        return;
    m_common->setGlobalVar(kIsMic, m_ui.tb_mic->isChecked());
    m_common->setGlobalVar(kIsSys, m_ui.tb_sys->isChecked());
    m_common->setGlobalVar(kMicValue, m_ui.mic_slider->value());
    m_common->setGlobalVar(kSysValue, m_ui.sys_slider->value());
}

void VoiceControl::switchMic(bool on) {
    // The mixer may refuse and rewrite the state; the meter follows what it answered.
    send_msg(kMixer, "SWITCH_MIC", &on);
    m_micMeter->setMeterEnabled(on);
}

void VoiceControl::switchSys(bool on) {
    send_msg(kMixer, "SWITCH_SYS", &on);
    m_sysMeter->setMeterEnabled(on);
}

void VoiceControl::mic_not_found() {
    const bool recordingNeedsMic = m_common && m_common->globalVar(kIsMic).toBool();
    // Only when the published switch wants the microphone, or on XP, is TZMain told at once;
    // otherwise a status-bar notice follows after 1500 ms.
    if (recordingNeedsMic || (m_common && m_common->is_xp()))
        send_msg("TZMain", "MIC_NOT_FOUND", nullptr);
    else if (m_common)
        m_common->delayCall(1500, this, SLOT(slot_delay_send_err()));
    m_ui.tb_mic->setChecked(false);
    m_ui.tb_mic->setEnabled(false);
    m_ui.mic_slider->setEnabled(false);
    // Tells the mixer the microphone is off and greys its meter, since the setChecked above emits
    // no clicked signal.
    switchMic(false);
}

void VoiceControl::slot_delay_send_err() {
    // The byte array outlives the send_msg call, so the pointer passed as payload stays valid
    // while the state bar reads it.
    QByteArray text = tr("未检测到录音设备, 麦控制不可用。录制继续中 ...").toUtf8();
    send_msg("KSStateBar", "UPDATE_STATE", text.data());
}
