#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <QPointer>
#include <QString>

#include "PanelChoices.h"
#include "RecordRequest.h"

class QAbstractButton;
class RecordWatchdog;
class TZMain;

// A recording started from the command line, made through the same plug-ins and bus messages as
// the buttons: the choices go into the settings panel's controls, the area is published as the
// area selection publishes it, the control bar is asked to start with "START_PAUSE" and its own
// timed recording stops it. The run is followed on the control bar's start and stop buttons
// (enabled while a recording runs), so the end is seen only after the bar's stop, and with it
// the encode plug-in's "STOP", has returned: the file is complete then. The result is printed
// and the program leaves through its normal exit sequence ("EXIT").
// GUI thread only.
class ScriptedRecording : public QObject {
    Q_OBJECT

public:
    // Exit statuses besides 0.
    static constexpr int kBadArguments = 2;
    static constexpr int kStartFailed = 3;
    static constexpr int kOutputFailed = 4;

    ScriptedRecording(TZMain* host, const RecordRequest& request, RecordWatchdog* watchdog,
                      QObject* parent = nullptr);
    ~ScriptedRecording() override;

    // Starts once the event loop runs and the plug-ins' own start-up timers are done.
    void begin();
    // The status the program should end with.
    int exit_code() const { return m_exitCode; }
    // SIGINT, SIGTERM or SIGHUP: the recording is stopped as by its stop button, its file
    // finished and reported, and the program ends with status 128 + signal.
    void stop_on_signal(int signal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Stage { Waiting, Starting, Recording, Finishing, Done };

    void start();
    void press_start();
    bool choose_area();
    void follow();
    void finish();
    QString start_failure_reason() const;
    // What the encode plug-in published about the stream (see Encode::kLiveNeverStartedVar).
    bool stream_never_started() const;
    QString stream_failure() const;
    void on_encode_error(const QString& text);
    void fail(int code, const QString& why);
    void leave(int code);

    TZMain* m_host;
    RecordRequest m_request;
    RecordWatchdog* m_watchdog;
    Stage m_stage = Stage::Waiting;
    int m_exitCode = 0;
    int m_signal = 0;
    QString m_encodeError;
    QString m_hostMessage;
    std::function<void(const QString&)> m_oldPresenter;
    QElapsedTimer m_clock;  // from the seen start of the recording
    qint64 m_recordedMs = 0;
    QPointer<QAbstractButton> m_startButton;
    QPointer<QAbstractButton> m_stopButton;
    PanelChoices* m_choices = nullptr;
};
