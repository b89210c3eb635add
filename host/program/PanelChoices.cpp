/*
 * Finds the settings panel's and the volume control's controls by object name, keeps a copy of
 * their values, writes a scripted recording's choices into them and later puts the copy back. The
 * constructor looks up every control first and takes the copy only when all were found. apply does
 * nothing while a control is missing, and restore runs only after apply did its work, so neither
 * ever reaches a null control.
 */
#include "PanelChoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include "RecordRequest.h"

// The lookups run in this order, so missing() gives the first absent name in it; a null panel, for
// example, reports "sp_delay".
PanelChoices::PanelChoices(QWidget* panel, QWidget* voice) {
    m_delay = find<QSpinBox>(panel, "sp_delay");
    m_fps = find<QSpinBox>(panel, "sp_fps");
    m_timer = find<QCheckBox>(panel, "cb_timer");
    m_time = find<QTimeEdit>(panel, "te_time");
    m_dir = find<QLineEdit>(panel, "le_dir");
    m_fileName = find<QLineEdit>(panel, "le_filename");
    m_format = find<QComboBox>(panel, "cb_format");
    m_url = find<QLineEdit>(panel, "le_url");
    m_pwd = find<QLineEdit>(panel, "le_pwd");
    m_mic = find<QToolButton>(voice, "tb_mic");
    m_sys = find<QToolButton>(voice, "tb_sys");
    // Reading values from a null control would crash, so the copy is only taken from a complete
    // set.
    if (m_missing.isEmpty())
        remember();
}

template <class T>
T* PanelChoices::find(QWidget* parent, const char* name) {
    // A null parent counts as not found, just like an absent child.
    T* control = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    // Only the first miss is kept; later ones leave m_missing as it is.
    if (!control && m_missing.isEmpty())
        m_missing = QString::fromLatin1(name);
    return control;
}

void PanelChoices::remember() {
    m_delayMinimum = m_delay->minimum();
    m_delayValue = m_delay->value();
    m_fpsValue = m_fps->value();
    m_timerOn = m_timer->isChecked();
    m_timeValue = m_time->time();
    m_dirText = m_dir->text();
    m_formatIndex = m_format->currentIndex();
    m_urlText = m_url->text();
    m_pwdText = m_pwd->text();
    m_micOn = m_mic->isChecked();
    m_sysOn = m_sys->isChecked();
}

void PanelChoices::apply(const RecordRequest& request) {
    if (!m_missing.isEmpty())
        return;
    m_applied = true;

    // A script has nobody to count down for: the box offers 1 second at least, the control bar
    // starts at once for 0.
    m_delay->setMinimum(0);
    m_delay->setValue(0);
    if (request.fps > 0)
        m_fps->setValue(request.fps);
    // The control bar's timed recording ends it: the same stop as when the user's timer runs out.
    m_timer->setChecked(true);
    // The duration is a time from midnight: 90 seconds becomes 00:01:30, and kMaxSeconds, 86399,
    // becomes 23:59:59.
    m_time->setTime(QTime(0, 0).addSecs(request.seconds));
    if (request.saves()) {
        m_dir->setText(request.folder);
        m_fileName->setText(request.fileName);
        m_format->setCurrentIndex(m_format->findText(request.format));
    }
    if (request.live())
        m_pwd->setText(request.key);
    // Sources are only switched off here; a request with audio leaves them as the user had them.
    if (!request.audio) {
        switch_source(m_mic, false);
        switch_source(m_sys, false);
    }
}

void PanelChoices::restore() {
    if (!m_applied)
        return;
    m_applied = false;
    // The value goes back while the minimum is still 0, then the minimum rises. The stored value
    // was never below the stored minimum, so neither step clamps it.
    m_delay->setValue(m_delayValue);
    m_delay->setMinimum(m_delayMinimum);
    m_fps->setValue(m_fpsValue);
    m_time->setTime(m_timeValue);
    m_timer->setChecked(m_timerOn);
    m_dir->setText(m_dirText);
    m_format->setCurrentIndex(m_formatIndex);
    // The address field is put back even though apply never wrote it, since the panel's own
    // message fills it during a scripted run.
    m_url->setText(m_urlText);
    m_pwd->setText(m_pwdText);
    switch_source(m_mic, m_micOn);
    switch_source(m_sys, m_sysOn);
}

// A disabled button is left alone, and a button already in the wanted state gets no click.
void PanelChoices::switch_source(QToolButton* button, bool on) {
    // A click, as the user's: the volume control tells the mixer in its clicked handler.
    if (button->isEnabled() && button->isChecked() != on)
        button->click();
}
