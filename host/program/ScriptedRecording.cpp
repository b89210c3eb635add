#include "ScriptedRecording.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <cstdio>

#include "HostMessageBox.h"
#include "ICommon.h"
#include "OutputCheck.h"
#include "RecordWatchdog.h"
#include "SignalStop.h"
#include "TZMain.h"
#include "TZManager.h"
#include "TZNotification.h"

namespace {

// The control bar chooses the full screen 100 ms after its init; the area comes after that.
constexpr int kSettleMs = 400;
// A failed output reaches the GUI thread as a queued message; the stop may arrive first.
constexpr int kLateErrorMs = 300;
// The scripted run gives up in the normal way this long after the recording should have
// ended; the watchdog thread ends the process a little later if even that is stuck.
constexpr int kGiveUpMarginMs = 25000;
// How often the start looks again while the desktop is asked for the screen.
constexpr int kCaptureRetryMs = 100;
// The control bar's count-down ticks once a second and never early.
constexpr int kEarlyStopMarginMs = 1000;
// How often the end of the file's finishing (trailer, index, check) is looked for.
constexpr int kFinishPollMs = 50;

void print_error(const QString& text) {
    std::fprintf(stderr, "Kestrova: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

}  // namespace

ScriptedRecording::ScriptedRecording(TZMain* host, const RecordRequest& request,
                                     RecordWatchdog* watchdog, QObject* parent)
    : QObject(parent), m_host(host), m_request(request), m_watchdog(watchdog) {
    connect(TZNotification::instance(), &TZNotification::sg_encode_error, this,
            &ScriptedRecording::on_encode_error);
    // The host's boxes (no microphone, encoder failure) explain a stop nobody asked for.
    m_oldPresenter = HostMessageBox::set_presenter([this](const QString& text) {
        print_error(text);
        // The first box while recording says why it stopped (a repaired earlier recording is
        // told at the start, before).
        if (m_hostMessage.isEmpty() && (m_stage == Stage::Recording || m_stage == Stage::Finishing))
            m_hostMessage = text;
    });
    // The user may still close the window; a recording cut short is not a success.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_stage != Stage::Done) {
            print_error(QStringLiteral("the program was closed before the recording ended."));
            m_exitCode = m_stage == Stage::Waiting || m_stage == Stage::Starting ? kStartFailed
                                                                                 : kOutputFailed;
            m_stage = Stage::Done;
        }
    });
}

ScriptedRecording::~ScriptedRecording() {
    HostMessageBox::set_presenter(m_oldPresenter);
    delete m_choices;
}

void ScriptedRecording::begin() {
    QTimer::singleShot(kSettleMs, this, &ScriptedRecording::start);
    QTimer::singleShot(kSettleMs + m_request.seconds * 1000 + kGiveUpMarginMs, this, [this] {
        if (m_stage != Stage::Done)
            fail(m_stage == Stage::Starting ? kStartFailed : kOutputFailed,
                 QStringLiteral("the recording did not end in time; giving up."));
    });
}

void ScriptedRecording::start() {
    if (m_stage != Stage::Waiting)
        return;
    TZManager* manager = m_host->manager();
    QWidget* bar = manager->get_widget_plugin(QStringLiteral("KSControlBar"));
    m_startButton = bar->findChild<QAbstractButton*>(QStringLiteral("tb_start_pause"));
    m_stopButton = bar->findChild<QAbstractButton*>(QStringLiteral("tb_stop"));
    m_choices = new PanelChoices(manager->get_widget_plugin(QStringLiteral("KSSettingWidget")),
                                 manager->get_widget_plugin(QStringLiteral("KSVoiceControl")));
    if (!m_startButton || !m_stopButton || !m_choices->missing().isEmpty()) {
        fail(kStartFailed, QStringLiteral("a control the recording needs is missing (%1).")
                               .arg(m_choices->missing().isEmpty() ? QStringLiteral("tb_stop")
                                                                    : m_choices->missing()));
        return;
    }
    if (!choose_area())
        return;
    m_stage = Stage::Starting;
    auto* check = new OutputCheck(this);
    check->run(m_request, [this](const QString& problem) {
        if (!problem.isEmpty())
            fail(kStartFailed, QStringLiteral("the recording did not start: %1").arg(problem));
        else
            press_start();
    });
}

void ScriptedRecording::press_start() {
    if (m_stage != Stage::Starting)
        return;
    // The screen item publishes whether the desktop is still being asked for the screen, and why
    // its grabber cannot grab (a refused screen-cast session); the give-up timer bounds the wait.
    if (m_host->m_common->globalVar("CaptureOpening").toBool()) {
        QTimer::singleShot(kCaptureRetryMs, this, &ScriptedRecording::press_start);
        return;
    }
    const QString captureError = m_host->m_common->globalVar("CaptureError").toString();
    if (!captureError.isEmpty()) {
        fail(kStartFailed, QStringLiteral("the recording did not start: %1").arg(captureError));
        return;
    }
    if (m_request.live()) {
        m_host->send_msg("KSControlBar", m_request.saves() ? "SET_LIVE_LOCAL" : "SET_LIVE",
                         nullptr);
        QString url = m_request.liveUrl;
        m_host->send_msg("KSSettingWidget", "LOCAL_RTMP_URL", &url);
    } else {
        m_host->send_msg("KSControlBar", "SET_LOCAL", nullptr);
    }
    m_choices->apply(m_request);
    // The encoder never replaces a file silently: a script names its file, so an existing one is
    // refused unless --overwrite said otherwise (the GUI adds a counter to the name instead).
    m_host->m_common->setGlobalVar("Encode/existing",
                                   QVariant(QString::fromLatin1(m_request.overwrite ? "overwrite"
                                                                                    : "refuse")));

    m_startButton->installEventFilter(this);
    m_stopButton->installEventFilter(this);
    QStringList targets;
    if (m_request.saves())
        targets << m_request.output_path();
    if (m_request.live())
        targets << m_request.shown_live_target();
    std::printf("recording %d s to %s ...\n", m_request.seconds,
                qPrintable(targets.join(QStringLiteral(" and "))));
    std::fflush(stdout);
    // With no count-down the bar initialises and starts the encoder inside this call; with one
    // the buttons tell when it is done.
    m_host->send_msg("KSControlBar", "START_PAUSE", nullptr);
    follow();
}

bool ScriptedRecording::choose_area() {
    if (m_request.area.isNull())
        return true;  // the control bar chose the full screen at its start
    ICommon* common = m_host->m_common;
    const QRect screen = common->screenRect();
    if (!screen.contains(m_request.area)) {
        fail(kBadArguments, QStringLiteral("--area %1,%2,%3x%4 does not lie inside the screen "
                                           "(%5x%6).")
                                .arg(m_request.area.x())
                                .arg(m_request.area.y())
                                .arg(m_request.area.width())
                                .arg(m_request.area.height())
                                .arg(screen.width())
                                .arg(screen.height()));
        return false;
    }
    // What the area selection does when the user confirms a rectangle.
    common->setGlobalVar("MovieRect", QVariant(m_request.area));
    m_host->send_msg("KSScreenItem", "START", nullptr);
    m_host->send_msg("KSControlBar", "SELECT_OK", nullptr);
    return true;
}

bool ScriptedRecording::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange &&
        (watched == m_startButton || watched == m_stopButton))
        QTimer::singleShot(0, this, &ScriptedRecording::follow);
    return QObject::eventFilter(watched, event);
}

void ScriptedRecording::follow() {
    if (!m_startButton || !m_stopButton)
        return;
    const bool busy = !m_startButton->isEnabled();
    const bool running = m_stopButton->isEnabled();
    if (m_stage == Stage::Starting && !busy) {
        if (running) {
            m_stage = Stage::Recording;
            m_clock.start();
            m_watchdog->set_exit_code(kOutputFailed);
        } else {
            fail(kStartFailed,
                 QStringLiteral("the recording did not start: %1").arg(start_failure_reason()));
        }
    } else if (m_stage == Stage::Recording && !running && !busy) {
        m_stage = Stage::Finishing;
        m_recordedMs = m_clock.elapsed();
        QTimer::singleShot(kLateErrorMs, this, &ScriptedRecording::finish);
    }
}

void ScriptedRecording::stop_on_signal(int signal) {
    print_error(QStringLiteral("%1 received: stopping the recording.")
                    .arg(QString::fromLatin1(SignalStop::name_of(signal))));
    m_signal = signal;
    if (m_stage == Stage::Recording) {
        // As the stop button: follow() sees the stop and the file is finished and checked.
        m_host->send_msg("KSControlBar", "STOP", nullptr);
        return;
    }
    if (m_stage == Stage::Finishing)
        return;  // finish() ends the run with the signal's status
    fail(128 + signal, QStringLiteral("stopped before the recording started."));
}

void ScriptedRecording::finish() {
    if (m_stage != Stage::Finishing)
        return;
    // The file is finished off the GUI thread (trailer, ordinary index, the check of what it
    // holds); its result, a failure included, comes before this turns false.
    if (m_host->send_msg("KSEncode", "FINISHING", nullptr)) {
        QTimer::singleShot(kFinishPollMs, this, &ScriptedRecording::finish);
        return;
    }
    // Nothing ever reached the server (refused, no answer, or cut short while it still
    // connected): the recording did not start.
    if (m_request.live() && stream_never_started() &&
        (!m_encodeError.isEmpty() || !m_request.saves())) {
        fail(kStartFailed,
             m_encodeError.isEmpty()
                 ? QStringLiteral("the recording did not start: the RTMP server at %1 never "
                                  "answered.")
                       .arg(m_request.shown_live_target())
                 : QStringLiteral("the recording did not start: %1 (%2)")
                       .arg(m_encodeError, m_request.shown_live_target()));
        return;
    }
    // The timed stop cannot come early, only late; anything sooner was another stop, and the
    // first box (no microphone, a full disk ...) says which.
    if (m_signal == 0 && m_recordedMs + kEarlyStopMarginMs < m_request.seconds * 1000LL) {
        QString why = m_hostMessage.isEmpty() ? QStringLiteral(".")
                                              : QStringLiteral(": ") + m_hostMessage;
        if (!m_encodeError.isEmpty() && m_encodeError != m_hostMessage)
            why += QStringLiteral("; the output failed: ") + m_encodeError;
        fail(kOutputFailed, QStringLiteral("the recording was stopped after %1 of %2 s%3")
                                .arg(m_recordedMs / 1000.0, 0, 'f', 1)
                                .arg(m_request.seconds)
                                .arg(why));
        return;
    }
    if (!m_encodeError.isEmpty()) {
        fail(kOutputFailed, QStringLiteral("the output failed while recording: %1")
                                .arg(m_encodeError));
        return;
    }
    if (m_request.saves()) {
        const QFileInfo file(m_request.output_path());
        if (!file.exists() || file.size() == 0) {
            fail(kOutputFailed, QStringLiteral("the recording ended but %1 was not written.")
                                    .arg(file.filePath()));
            return;
        }
        std::printf("saved: %s\n", qPrintable(file.absoluteFilePath()));
    }
    // A stream beside a file may have been given up while the file went on.
    const QString streamFailure = stream_failure();
    if (m_request.live() && streamFailure.isEmpty()) {
        std::printf("streamed: %s\n", qPrintable(m_request.shown_live_target()));
        const int reconnects =
            m_host->m_common ? m_host->m_common->globalVar("KSEncode/liveReconnects").toInt() : 0;
        if (reconnects > 0)
            print_error(QStringLiteral("the stream was interrupted and connected again %1 "
                                       "time(s); the server holds it in pieces.")
                            .arg(reconnects));
    }
    std::fflush(stdout);
    if (m_signal != 0) {
        print_error(QStringLiteral("stopped by %1 after %2 of %3 s; the file is complete.")
                        .arg(QString::fromLatin1(SignalStop::name_of(m_signal)))
                        .arg(m_recordedMs / 1000.0, 0, 'f', 1)
                        .arg(m_request.seconds));
        leave(128 + m_signal);
        return;
    }
    if (!streamFailure.isEmpty()) {
        fail(kOutputFailed, QStringLiteral("the stream failed while recording: %1 (%2)")
                                .arg(streamFailure, m_request.shown_live_target()));
        return;
    }
    leave(0);
}

bool ScriptedRecording::stream_never_started() const {
    return m_host->m_common &&
           m_host->m_common->globalVar("KSEncode/liveNeverStarted").toBool();
}

QString ScriptedRecording::stream_failure() const {
    return m_host->m_common ? m_host->m_common->globalVar("KSEncode/liveFailed").toString()
                            : QString();
}

QString ScriptedRecording::start_failure_reason() const {
    if (m_request.live() && !m_request.saves())
        return QStringLiteral("the encoder could not open the stream %1 (is an RTMP server "
                              "listening there?).")
            .arg(m_request.shown_live_target());
    // The encoder's own reason (no disk space, a file it could not open, with its cause).
    if (const QString problem = m_host->m_common->globalVar("Encode/startProblem").toString();
        !problem.isEmpty())
        return problem + QLatin1Char('.');
    if (const QString problem = OutputCheck::folder_problem(m_request.folder);
        !problem.isEmpty())
        return problem;
    return QStringLiteral("the encoder could not open %1.").arg(m_request.output_path());
}

void ScriptedRecording::on_encode_error(const QString& text) {
    if (m_encodeError.isEmpty())
        m_encodeError = text;
    // The control bar stops the recording by itself; if that stop has been seen already, the
    // result is decided when the grace time ends.
}

void ScriptedRecording::fail(int code, const QString& why) {
    if (m_stage == Stage::Done)
        return;
    print_error(why);
    leave(code);
}

void ScriptedRecording::leave(int code) {
    m_stage = Stage::Done;
    m_exitCode = code;
    m_watchdog->set_exit_code(code == 0 ? kOutputFailed : code);
    if (m_startButton)
        m_startButton->removeEventFilter(this);
    if (m_stopButton)
        m_stopButton->removeEventFilter(this);
    if (m_choices)
        m_choices->restore();
    // The exit sequence stops a recording that may still run, stores the settings and ends the
    // event loop.
    m_host->send_msg("TZMain", "EXIT", nullptr);
}
