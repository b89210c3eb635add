#pragma once

#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "NoticeBox.h"
#include "WaitUntil.h"
#include "BusHost.h"

class ControlBar;
class ICommon;
class IConfig;
class ILog;
class QCheckBox;
class QToolButton;

// One control bar wired to a BusHost and to the fixture services (global variables,
// configuration, log lines in the Journal). The bus answers the bar's own messages with the bar
// and plays the settings panel: on its "READY_DATA" it publishes `settings` (a null value means
// "not set"). Boxes are recorded in `boxes` as "<title>|<text>".
// GUI thread only.
class BarHarness {
public:
    BarHarness();
    ~BarHarness();

    // init() as the host calls it; returns once the delayed full-screen choice has run, with
    // the bus record cleared.
    void init();
    // Starts a recording with the given delay and timer settings from Idle.
    void start(int delay, bool timed = false, int timerCount = 0);
    // One second of the start count-down: the overlay's step and its queued call.
    void countdown_step();
    void process_events();

    QToolButton* button(const char* name) const;
    QCheckBox* check(const char* name) const;
    // The last "UPDATE_STATE" text sent, or empty.
    QString state_text() const;
    // Log lines written through the fixture sink ("log_l ERROR|fn|text", "log text").
    static QStringList log_lines();

    BusHost bus;
    ControlBar* bar;
    ICommon* common;
    IConfig* config;
    ILog* log;
    QVariantMap settings;
    QStringList boxes;

private:
    NoticeBox::Presenter m_oldPresenter;
};

