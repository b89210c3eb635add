#pragma once

#include <QString>
#include <QTime>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QToolButton;
class QWidget;
class RecordRequest;

// The choices of a scripted recording made on the settings panel's and the volume control's own
// controls, as a user would make them, so the panel publishes them on "READY_DATA" through its
// usual code. Remembers what the controls held and puts it back afterwards, so the values the
// panel stores at exit are the user's, not the script's.
// GUI thread only.
class PanelChoices {
public:
    // Remembers what the controls hold now.
    PanelChoices(QWidget* panel, QWidget* voice);

    // Object name of the first control that was not found; empty when all are there.
    QString missing() const { return m_missing; }
    // The stream address is left to the panel's "LOCAL_RTMP_URL", which clears the key; apply
    // sets the key, so it comes after that message.
    void apply(const RecordRequest& request);
    void restore();

private:
    template <class T>
    T* find(QWidget* parent, const char* name);
    void remember();
    static void switch_source(QToolButton* button, bool on);

    QString m_missing;
    QSpinBox* m_delay = nullptr;
    QSpinBox* m_fps = nullptr;
    QCheckBox* m_timer = nullptr;
    QTimeEdit* m_time = nullptr;
    QLineEdit* m_dir = nullptr;
    QLineEdit* m_fileName = nullptr;
    QComboBox* m_format = nullptr;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_pwd = nullptr;
    QToolButton* m_mic = nullptr;
    QToolButton* m_sys = nullptr;

    bool m_applied = false;
    int m_delayMinimum = 0, m_delayValue = 0, m_fpsValue = 0, m_formatIndex = 0;
    bool m_timerOn = false, m_micOn = false, m_sysOn = false;
    QTime m_timeValue;
    QString m_dirText, m_urlText, m_pwdText;
};
