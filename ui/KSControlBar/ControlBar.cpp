/*
 * Drives the recording control bar. User clicks, tray actions and bus messages all end in
 * start_pause, start or slot_stop, which feed an event into m_session and send its reaction's
 * commands over the bus. A start runs in steps: start checks the delay setting and launches the
 * count-down overlay, whose queued steps reach slot_start; the zero step asks the encoder to start
 * and arms the elapsed and remaining-time timers. After each change refresh_ui redraws the
 * buttons, the tray and the state text from state(). The output choices are read from and written
 * to the configuration.
 */
#include "ControlBar.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <limits>

#include "CDWidget.h"
#include "ControlBarForm.h"
#include "ElapsedText.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "Messages.h"
#include "NoticeBox.h"

namespace {

constexpr const char* kKeyLive = "ControlBar/isLive";
constexpr const char* kKeyPre = "ControlBar/isPre";
// Whether a file is saved; beside "isLive" so both outputs can be chosen. Settings written
// before it existed hold only "isLive": the file is then its opposite, as it always was.
constexpr const char* kKeyLocal = "ControlBar/isLocal";

QIcon icon(const char* path) {
    return QIcon(QString::fromLatin1(path));
}

// |timerCount| without the overflow of the most negative int.
int recordingLength(int timerCount) {
    if (timerCount == std::numeric_limits<int>::min())
        return std::numeric_limits<int>::max();
    return timerCount < 0 ? -timerCount : timerCount;
}

}  // namespace

ControlBar* ControlBar::m_inst = nullptr;

ControlBar::ControlBar()
    : QWidget(nullptr),
      ui(new Ui_ControlBar()),
      m_lastLive(false),
      m_trayMenu(nullptr),
      m_startPauseAction(nullptr),
      m_stopAction(nullptr),
      m_exitAction(nullptr),
      m_trayIcon(nullptr),
      m_recorded(false) {
    ui->setupUi(this);
    connect(&m_recTimer, &CountTimer::timeout, this, &ControlBar::slot_rec_timer);
    connect(&m_downTimer, &CountTimer::timeout, this, &ControlBar::slot_down_timer);
    // Automatic: direct on the GUI thread, queued from any other thread.
    connect(this, &ControlBar::sg_stop, this, &ControlBar::slot_stop);
}

// The shared overlay is hidden only while this bar is counting down. The tray icon is deleted
// before the menu it uses as its context menu.
ControlBar::~ControlBar() {
    write_cfg();
    m_recTimer.stop();
    m_downTimer.stop();
    if (isCountingDown())
        CDWidget::cd_cancel();
    delete m_trayIcon;
    delete m_trayMenu;
    delete ui;
}

// The fullscreen button is checked at once. Its handler, which publishes the screen rectangle and
// starts the screen source, runs 100 ms later from the event loop.
void ControlBar::init() {
    read_cfg();
    createSysTray();
    send_msg(Bus::TZMain, Msg::CREATE_SYSTRAY, m_trayIcon);
    refresh_ui();
    ui->tb_fullscreen->setChecked(true);
    QTimer::singleShot(100, this, [this] { on_tb_fullscreen_clicked(true); });
}

// Each message is tested on its own rather than in an else-chain, and the answer is always true.
// Payloads are cast only for the messages that use them, and only when they are not null.
int ControlBar::recv_msg(const char* msg, void* payload) {
    const QByteArray name(msg ? msg : "");
    if (name == Msg::READY_DATA) {
        write_cfg();
        set_global(kKeyLive, ui->cb_live->isChecked());
        set_global(kKeyLocal, ui->cb_local->isChecked());
        set_global(kKeyPre, ui->cb_pre->isChecked());
    }
    if (name == Msg::ADD_VOICECONTROL && payload)
        ui->hl_voiceLayout->addWidget(static_cast<QWidget*>(payload), 0, Qt::Alignment());
    if (name == Msg::ADD_PLUGIN && payload)
        ui->hl_plugins->addWidget(static_cast<QWidget*>(payload), 0, Qt::Alignment());
    if (name == Msg::WRITE_CFG)
        write_cfg();
    if (name == Msg::STOP)
        emit sg_stop();
    // start() disables the start button until the zero step, a failure or a stop redraws the bar,
    // so a start-pause request during a start is dropped.
    if (name == Msg::START_PAUSE && ui->tb_start_pause->isEnabled())
        start_pause();
    // A finished area selection unchecks fullscreen and a cancelled one unchecks the area button.
    // Clicking the area button leaves fullscreen checked until one of these messages arrives.
    if (name == Msg::SELECT_CANCEL)
        ui->tb_screenshot->setChecked(false);
    if (name == Msg::SELECT_OK)
        ui->tb_fullscreen->setChecked(false);
    if (name == Msg::START_PREVIEW) {
        ui->cb_pre->setChecked(true);
        switch_preview(true);
    }
    if (name == Msg::STOP_PREVIEW) {
        ui->cb_pre->setChecked(false);
        switch_preview(false);
    }
    if (name == Msg::SET_LIVE)
        set_local_live();
    if (name == Msg::SET_LIVE_LOCAL) {
        set_local_live();
        ui->cb_local->setChecked(true);
    }
    if (name == Msg::SET_LOCAL) {
        ui->cb_live->setChecked(false);
        ui->cb_local->setChecked(true);
    }
    if ((name == Msg::LIVE_WARNING || name == Msg::LIVE_RECONNECTED) && payload) {
        // The encoder sends from its owner thread; the note and the texts belong to the GUI.
        const QString text = QString::fromUtf8(static_cast<const char*>(payload));
        const bool recovered = name == Msg::LIVE_RECONNECTED;
        // The payload is copied into a QString before the call is queued, so the lambda does not
        // hold the sender's pointer.
        QMetaObject::invokeMethod(this, [this, text, recovered] { on_live_note(text, recovered); });
    }
    if (name == Msg::SHOW_MINIMODE)
        ui->cb_pre->hide();
    if (name == Msg::SHOW_WINDOWMODE)
        ui->cb_pre->show();
    return true;
}

// CountingDown reports as Recording. The return after the switch covers a value outside the listed
// states.
ControlBar::BarState ControlBar::state() const {
    switch (m_session.state()) {
    case RecordingSession::State::Idle:
        return Idle;
    case RecordingSession::State::CountingDown:
    case RecordingSession::State::Recording:
        return Recording;
    case RecordingSession::State::Paused:
        return Paused;
    }
    return Idle;
}

int ControlBar::send(const RecordingSession::Commands& commands) {
    int answer = 0;
    for (const RecordingSession::Command& c : commands)
        answer = send_msg(c.target, c.message, nullptr);
    return answer;
}

void ControlBar::start_pause() {
    using State = RecordingSession::State;
    switch (m_session.state()) {
    case State::CountingDown:
        return;  // nothing to pause yet
    case State::Recording:
        send(m_session.handle(RecordingSession::Event::PauseResume).now);
        m_recTimer.stop();
        refresh_ui();
        break;
    case State::Paused:
        send(m_session.handle(RecordingSession::Event::PauseResume).now);
        m_recTimer.resume();
        refresh_ui();
        break;
    case State::Idle:
        // With streaming chosen, a zero answer from the settings plug-in's address check stops the
        // start here, before the session sees any event.
        if (ui->cb_live->isChecked() &&
            !send_msg(Bus::KSSettingWidget, Msg::CHECK_RTMP_ADDR, nullptr)) {
            NoticeBox::information(tr("提示"),
                                   tr("请正确填写串流地址: 注意要以 rtmp:// 开头"));
            return;
        }
        start();
        break;
    }
}

// Buttons and choices are disabled before the session sees Start; refresh_ui restores them after
// the zero step, a failed start or a stop. A state check follows each send, because a command may
// lead to a stop, which runs directly on this thread and leaves the session no longer counting
// down.
void ControlBar::start() {
    using Event = RecordingSession::Event;
    m_failure.clear();
    m_recorded = false;
    ui->tb_start_pause->setEnabled(false);
    ui->tb_stop->setEnabled(false);
    enable_choices(false);

    send(m_session.handle(Event::Start).now);
    if (!isCountingDown())
        return;  // stopped meanwhile

    const QVariant delay = global("SettingWidget/delay");
    if (delay.isNull()) {
        KS_LOG(m_log, "ERROR", "SettingWidget/delay is not set ...");
        fail_start(tr("录制未能开始：缺少设置 SettingWidget/delay"),
                   m_session.handle(Event::SettingsMissing));
        return;
    }
    send(m_session.handle(Event::CountdownShown).now);
    if (!isCountingDown())
        return;  // stopped meanwhile
    // A delay below 1, or one that does not convert to a number, starts at once without the
    // overlay. Otherwise, with 3 seconds, the overlay shows 3 and slot_start receives 2, 1 and 0
    // one second apart. The overlay invokes it by name, so it must stay a slot taking an int.
    const int seconds = delay.toInt();
    if (seconds < 1)
        slot_start(0);
    else
        CDWidget::cd_start(QString(), seconds, this, "slot_start");
}

void ControlBar::slot_start(int n) {
    using Event = RecordingSession::Event;
    // A count-down that was cancelled may still have a step queued; it starts nothing.
    if (!isCountingDown())
        return;
    if (n >= 1) {
        send_state(tr("开始倒计时：%1 秒").arg(n));
        return;
    }
    if (m_log)
        m_log->log("start to init encode module ... ");
    // A zero answer from the last command of CountdownDone counts as the encoder refusing to
    // start.
    if (!send(m_session.handle(Event::CountdownDone).now)) {
        if (m_log)
            m_log->log("init encode module failed ...");
        fail_start(tr("录制未能开始：编码模块初始化失败"),
                   m_session.handle(Event::EncoderRefused));
        return;
    }
    // The encoder may stop the bar from inside its own calls; then there is nothing to start.
    if (m_session.state() != RecordingSession::State::Recording)
        return;
    send(m_session.handle(Event::EncoderReady).now);
    m_recorded = true;
    if (m_session.state() != RecordingSession::State::Recording)
        return;
    m_recTimer.start(0, true);

    const QVariant isTimer = global("SettingWidget/isTimer");
    if (isTimer.isNull()) {
        // The recording runs on without a time limit; the bar must still offer stop and pause.
        KS_LOG(m_log, "ERROR", "SettingWidget/isTimer is not set ...");
    } else if (isTimer.toBool()) {
        const QVariant timerCount = global("SettingWidget/timerCount");
        if (timerCount.isNull()) {
            KS_LOG(m_log, "ERROR", "SettingWidget/timerCount is not set ...");
        } else {
            // A negative setting counts by its size, so -90 gives 90 seconds. The remaining-time
            // timer runs only when isTimer is true and timerCount is set.
            const int length = recordingLength(timerCount.toInt());
            m_downTimer.start(length, length == 0);
        }
    }
    refresh_ui();
}

// The session's immediate commands go out first, then the idle bar with the failure text is drawn,
// and only then are the afterRedraw commands sent.
void ControlBar::fail_start(const QString& reason, const RecordingSession::Reaction& reaction) {
    send(reaction.now);
    m_recTimer.stop();
    m_downTimer.stop();
    m_failure = reason;
    refresh_ui();
    send(reaction.afterRedraw);
}

// The session handles Stop before the overlay is cancelled, so a step the overlay has already
// queued finds the session no longer counting down and starts nothing. The log line is written
// only when the encoder was recording or paused.
void ControlBar::slot_stop() {
    using State = RecordingSession::State;
    const State before = m_session.state();
    if (before == State::Recording || before == State::Paused) {
        if (m_log)
            m_log->log("start to stop encode ...");
    }
    const RecordingSession::Reaction reaction = m_session.handle(RecordingSession::Event::Stop);
    if (before == State::CountingDown)
        CDWidget::cd_cancel();  // the encoder was never asked
    send(reaction.now);
    m_recTimer.stop();
    m_downTimer.stop();
    refresh_ui();
    send(reaction.afterRedraw);
}

// When the live note's tick returns true during a recording, the kept running text is sent again
// so that the note beside it is refreshed.
void ControlBar::slot_rec_timer(int seconds) {
    const QByteArray text = elapsedText(seconds).toUtf8();
    send_msg(Bus::KSStateBar, Msg::UPDATE_TIMER, const_cast<char*>(text.constData()));
    if (m_liveNote.tick() && state() != Idle)
        show_state(m_runningText);
}

// The remaining-time timer reaching 0 ends the recording the same way as the stop button.
void ControlBar::slot_down_timer(int seconds) {
    if (seconds == 0) {
        slot_stop();
        return;
    }
    show_state(tr("剩下时间：") + elapsedText(seconds));
}

void ControlBar::slot_delay_exit() {
    send_msg(Bus::TZMain, Msg::EXIT, nullptr);
}

// The idle text is the failure reason if there is one. Otherwise it names the saved folder, when a
// folder is set, the last recording saved a file and the last start reached the encoder; failing
// that, it is the ready text. Recording takes a snapshot of the output choices for that later idle
// text. The idle text is sent plain, the others through show_state.
void ControlBar::refresh_ui() {
    QString text;
    switch (state()) {
    case Idle:
        ui->tb_start_pause->setEnabled(true);
        ui->tb_start_pause->setIcon(icon(":/images/tz.play.png"));
        ui->tb_start_pause->setText(tr("开始"));
        set_tray(":/images/tz.sys.play.png", ":/images/logo64.png", false);
        ui->tb_stop->setEnabled(false);
        send_msg(Bus::KSSettingWidget, Msg::UPDATE_FILE_NAME, nullptr);
        enable_choices(true);
        m_liveNote.clear();
        text = tr("已经准备就绪...");
        if (!m_failure.isEmpty()) {
            text = m_failure;
        } else {
            const QVariant dir = global("SettingWidget/dir");
            if (!dir.isNull() && m_lastLocal && m_recorded)
                text = tr("文件已保存到%1目录").arg(dir.toString());
        }
        break;
    case Recording:
        ui->tb_start_pause->setEnabled(true);
        ui->tb_start_pause->setIcon(icon(":/images/tz.pause.png"));
        ui->tb_start_pause->setText(tr("暂停"));
        set_tray(":/images/tz.sys.pause.png", ":/images/logo_red64.png", true);
        ui->tb_stop->setEnabled(true);
        m_lastLive = ui->cb_live->isChecked();
        m_lastLocal = ui->cb_local->isChecked();
        text = tr("已经开始中...");
        break;
    case Paused:
        ui->tb_start_pause->setEnabled(true);
        ui->tb_start_pause->setIcon(icon(":/images/tz.play.png"));
        ui->tb_start_pause->setText(tr("继续"));
        set_tray(":/images/tz.sys.play.png", ":/images/logo64.png", true);
        ui->tb_stop->setEnabled(true);
        text = tr("处于暂停中...");
        break;
    }
    if (state() == Idle)
        send_state(text);
    else
        show_state(text);
}

void ControlBar::set_tray(const char* startPauseIcon, const char* trayIcon, bool canStop) {
    // The tray exists once init() ran; a bar driven before that has only its own controls.
    if (m_startPauseAction) {
        m_startPauseAction->setIcon(icon(startPauseIcon));
        m_stopAction->setEnabled(canStop);
    }
    if (m_trayIcon)
        m_trayIcon->setIcon(icon(trayIcon));
}

// A disabled live box means a start in progress has locked the choices, so changing the outputs
// first ends that recording.
void ControlBar::set_local_live() {
    if (!ui->cb_live->isEnabled()) {
        NoticeBox::information(QStringLiteral("Kestrova [Ombrel]"),
                               tr("当前正在录制，录制将结束。"));
        slot_stop();
    }
    ui->cb_live->setChecked(true);
    ui->cb_local->setChecked(false);
}

// The flag is passed as the address of a local, so receivers read it during the call. The global
// follows the checkbox, which each caller sets before calling.
void ControlBar::switch_preview(bool on) {
    bool value = on;
    send_msg(Bus::TZGraphicsView, Msg::SWITCH_PREVIEW, &value);
    send_msg(Bus::KSScreenItem, Msg::SWITCH_PREVIEW, &value);
    set_global(kKeyPre, ui->cb_pre->isChecked());
    send_msg(Bus::TZGraphicsView, Msg::RESIZE_EVENT, nullptr);
}

void ControlBar::on_tb_start_pause_clicked() {
    start_pause();
}

void ControlBar::on_tb_stop_clicked() {
    slot_stop();
}

// Fullscreen and area act as a pair of radio buttons: clicking the checked one cannot uncheck it.
// Choosing fullscreen publishes the screen rectangle as MovieRect and starts the screen source.
void ControlBar::on_tb_fullscreen_clicked(bool checked) {
    if (!checked) {
        ui->tb_fullscreen->setChecked(true);
        return;
    }
    if (m_common)
        set_global("MovieRect", m_common->screenRect());
    send_msg(Bus::KSScreenItem, Msg::START, nullptr);
    ui->tb_screenshot->setChecked(false);
}

void ControlBar::on_tb_screenshot_clicked(bool checked) {
    if (!checked) {
        ui->tb_screenshot->setChecked(true);
        return;
    }
    send_msg(Bus::KSAreaItem, Msg::SHOT_SCREEN, nullptr);
}

// Streaming and saving are chosen independently; the last one chosen cannot be unticked, since
// a recording needs an output.
void ControlBar::on_cb_live_clicked(bool checked) {
    if (!checked && !ui->cb_local->isChecked())
        ui->cb_live->setChecked(true);
}

void ControlBar::on_cb_local_clicked(bool checked) {
    if (!checked && !ui->cb_live->isChecked())
        ui->cb_local->setChecked(true);
}

void ControlBar::on_cb_pre_clicked(bool checked) {
    switch_preview(checked);
}

void ControlBar::on_tb_dir_clicked() {
    send_msg(Bus::KSSettingWidget, Msg::OPEN_DIR, nullptr);
}

void ControlBar::slot_tray_start_pause() {
    // During the count-down the bar's own button is disabled; the tray entry waits the same way.
    if (isCountingDown())
        return;
    start_pause();
}

void ControlBar::initTrayMenu() {
    if (m_trayMenu)
        return;
    m_trayMenu = new QMenu();
    m_startPauseAction = m_trayMenu->addAction(icon(":/images/tz.sys.play.png"),
                                               tr("开始录制 & 暂停"));
    m_stopAction = m_trayMenu->addAction(icon(":/images/tz.sys.stop.png"), tr("停止程序"));
    m_exitAction = m_trayMenu->addAction(icon(":/images/tz.sys.exit.png"), tr("退出程序"));
    connect(m_startPauseAction, &QAction::triggered, this, &ControlBar::slot_tray_start_pause);
    connect(m_stopAction, &QAction::triggered, this, &ControlBar::slot_stop);
    connect(m_exitAction, &QAction::triggered, this, &ControlBar::slot_delay_exit);
}

// This method and initTrayMenu both return early when already built, so repeated calls reuse the
// same menu and icon. The icon is not shown here; init() hands it to the main plug-in.
void ControlBar::createSysTray() {
    initTrayMenu();
    if (m_trayIcon)
        return;
    m_trayIcon = new QSystemTrayIcon();
    m_trayIcon->setContextMenu(m_trayMenu);
    m_trayIcon->setIcon(icon(":/images/logo64.png"));
}

// A missing local key gives the opposite of live. Otherwise local keeps its saved value but is
// forced on when live is off, so saved values of live false and local false read back as local
// true.
void ControlBar::read_cfg() {
    if (!m_config)
        return;
    const bool live = m_config->read(kKeyLive).toBool();
    const QVariant local = m_config->read(kKeyLocal);
    ui->cb_live->setChecked(live);
    ui->cb_local->setChecked(local.isNull() ? !live : local.toBool() || !live);
    ui->cb_pre->setChecked(m_config->read(kKeyPre).toBool());
}

void ControlBar::write_cfg() {
    if (!m_config)
        return;
    m_config->write(kKeyLive, ui->cb_live->isChecked());
    m_config->write(kKeyLocal, ui->cb_local->isChecked());
    m_config->write(kKeyPre, ui->cb_pre->isChecked());
}

// The UTF-8 buffer is a local and is freed when this method returns.
void ControlBar::send_state(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    send_msg(Bus::KSStateBar, Msg::UPDATE_STATE, const_cast<char*>(utf8.constData()));
}

void ControlBar::show_state(const QString& text) {
    m_runningText = text;
    send_state(m_liveNote.beside(text));
}

void ControlBar::on_live_note(const QString& text, bool recovered) {
    // A note that comes after the stop (queued from the encoder's last moments) is stale.
    if (state() == Idle)
        return;
    if (recovered)
        m_liveNote.recovered(text);
    else
        m_liveNote.warn(text);
    show_state(m_runningText);
}

// The preview box is left out, so preview can still be switched during a recording.
void ControlBar::enable_choices(bool on) {
    ui->tb_fullscreen->setEnabled(on);
    ui->tb_screenshot->setEnabled(on);
    ui->cb_live->setEnabled(on);
    ui->cb_local->setEnabled(on);
}

// Without the common interface every global reads as a null QVariant, which callers treat as a
// missing setting.
QVariant ControlBar::global(const char* name) const {
    return m_common ? m_common->globalVar(name) : QVariant();
}

void ControlBar::set_global(const char* name, const QVariant& value) {
    if (m_common)
        m_common->setGlobalVar(name, value);
}
