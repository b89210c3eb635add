#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include "CountTimer.h"
#include "IBase.h"
#include "LiveNote.h"
#include "RecordingSession.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class Ui_ControlBar;

// The recording control bar: start, pause, resume and stop, the start count-down, timed
// recordings, local/live and source choice, the preview switch and the tray icon. Its recording
// session (RecordingSession) decides the states and the commands; the bar shows them and talks
// to the other plug-ins through the bus only.
// GUI thread only, except recv_msg("STOP"), which may come from any thread: it only emits
// sg_stop(), and the stop itself runs on the GUI thread (queued when sent from elsewhere).
class ControlBar : public QWidget, public IBase {
    Q_OBJECT
    // Read by the host's remote control through the meta-object (the host does not link this
    // plug-in): the BarState, the count-down, the elapsed seconds and whether the last start
    // reached the encoder.
    Q_PROPERTY(int barState READ barStateValue)
    Q_PROPERTY(bool countingDown READ isCountingDown)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds)
    Q_PROPERTY(bool recorded READ hasRecorded)

public:
    enum BarState { Idle = 0, Recording = 1, Paused = 2 };

    static ControlBar* m_inst;

    ControlBar();
    ~ControlBar() override;

    void init() override;
    int recv_msg(const char* msg, void* payload) override;
    QWidget* get_widget() override { return this; }

    // Recording while counting down, as the host's remote control has always read it.
    BarState state() const;
    // True from an accepted start until the count-down has run out (or was cancelled).
    bool isCountingDown() const {
        return m_session.state() == RecordingSession::State::CountingDown;
    }
    int barStateValue() const { return state(); }
    int elapsedSeconds() const { return m_recTimer.value(); }
    bool hasRecorded() const { return m_recorded; }
    CountTimer& recordingTimer() { return m_recTimer; }
    CountTimer& remainingTimer() { return m_downTimer; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

signals:
    void sg_stop();

public slots:
    // Count-down step from the overlay: n ≥ 1 is shown, 0 starts the encoder.
    void slot_start(int n);
    void slot_rec_timer(int seconds);
    void slot_down_timer(int seconds);
    void slot_delay_exit();
    // The stop operation; always on the GUI thread.
    void slot_stop();
    void start_pause();

private slots:
    void on_tb_start_pause_clicked();
    void on_tb_stop_clicked();
    void on_tb_fullscreen_clicked(bool checked);
    void on_tb_screenshot_clicked(bool checked);
    void on_cb_live_clicked(bool checked);
    void on_cb_local_clicked(bool checked);
    void on_cb_pre_clicked(bool checked);
    void on_tb_dir_clicked();
    void slot_tray_start_pause();

private:
    void start();
    // Sends commands of the session in order; the answer of the last one (0 when none).
    int send(const RecordingSession::Commands& commands);
    // Back to Idle after a start that could not go on; `reason` becomes the state text and
    // `reaction` the session's commands for it.
    void fail_start(const QString& reason, const RecordingSession::Reaction& reaction);
    void refresh_ui();
    void set_tray(const char* startPauseIcon, const char* trayIcon, bool canStop);
    void set_local_live();
    void switch_preview(bool on);
    void initTrayMenu();
    void createSysTray();
    void read_cfg();
    void write_cfg();
    void send_state(const QString& text);
    // A state text of a running recording: kept, and shown with the live output's note beside.
    void show_state(const QString& text);
    // The live output reported a warning (lasting) or its recovery (shown for a few seconds).
    void on_live_note(const QString& text, bool recovered);
    void enable_choices(bool on);
    QVariant global(const char* name) const;
    void set_global(const char* name, const QVariant& value);

    Ui_ControlBar* ui;
    RecordingSession m_session;
    CountTimer m_recTimer;
    CountTimer m_downTimer;
    bool m_lastLive;
    bool m_lastLocal = true;  // the last recording saved a file
    QMenu* m_trayMenu;
    QAction* m_startPauseAction;
    QAction* m_stopAction;
    QAction* m_exitAction;
    QSystemTrayIcon* m_trayIcon;
    // Why the last start failed; shown as the idle text until the next start.
    QString m_failure;
    // The last start reached the encoder: only then does the idle bar name a saved folder (a
    // count-down cancelled by a stop saved nothing).
    bool m_recorded;
    // The live output's reconnects, shown beside the bar's own texts until they are over; the
    // remaining-time tick would otherwise overwrite them every second.
    LiveNote m_liveNote;
    QString m_runningText;
};
