/*
 * Builds one ControlBar for the UI tests, wired by hand to a BusHost and to the fixture common,
 * config and log services, and records notice boxes as "title|text" in `boxes`. Before the bar
 * exists, every key the tests touch is reset to null in both global variables and configuration,
 * so each harness starts from nothing stored. The bus router sends messages for KSControlBar back
 * into the bar and plays the settings panel, so tests change settings only through `settings`
 * before start(). The destructor cancels the process-wide overlay and restores the previous
 * presenter.
 */
#include "BarHarness.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QToolButton>

#include "CDWidget.h"
#include "ControlBar.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "Journal.h"
#include "PluginFile.h"
#include "TestServices.h"

namespace {

// Reset to null in both stores by the constructor; "FAKE_SCREEN_RECT" is among them, so a test
// must set it after building the harness.
const char* const kNames[] = {"SettingWidget/delay", "SettingWidget/isTimer",
                              "SettingWidget/timerCount", "SettingWidget/dir",
                              "ControlBar/isLive",   "ControlBar/isPre",
                              "ControlBar/isLocal",
                              "MovieRect",           "FAKE_SCREEN_RECT"};

}  // namespace

BarHarness::BarHarness() : bar(nullptr), common(nullptr), config(nullptr), log(nullptr) {
    common = TestServices::fixtureCommon();
    config = TestServices::fixtureConfig();
    // If the fixture plug-in fails to load or is not an ILogManager, `log` stays null and the bar
    // is given a null log.
    auto* logs = dynamic_cast<ILogManager*>(loadFixturePlugin(QStringLiteral("FakeLog.so")));
    log = logs ? logs->registerLogModule("Kestrova") : nullptr;
    for (const char* name : kNames) {
        common->setGlobalVar(name, QVariant());
        config->write(name, QVariant());
    }
    Journal::clear();
    // "/rec" is the directory that later appears in the stop text "文件已保存到/rec目录".
    settings = {{QStringLiteral("SettingWidget/delay"), 0},
                {QStringLiteral("SettingWidget/isTimer"), false},
                {QStringLiteral("SettingWidget/timerCount"), 0},
                {QStringLiteral("SettingWidget/dir"), QStringLiteral("/rec")}};
    // The presenter is process-wide; the previous one is kept so the destructor can put it back.
    m_oldPresenter = NoticeBox::set_presenter([this](const QString& title, const QString& text) {
        boxes << title + QLatin1Char('|') + text;
    });

    bus.setDefaultAnswer(1);  // every other plug-in agrees
    bar = new ControlBar();
    bar->m_host = &bus;
    bar->m_common = common;
    bar->m_config = config;
    bar->m_log = log;
    // Returning -1 lets the bus use its default answer of 1; the router reads `bar`, so the bar is
    // built before it is installed.
    bus.setRouter([this](const QString& target, const QString& msg, void* payload) {
        if (target == QLatin1String("KSControlBar"))
            return bar->recv_msg(msg.toUtf8().constData(), payload);
        // The values are copied at the moment the bar asks, so changes start() makes just before
        // its click are what the bar reads.
        if (target == QLatin1String("KSSettingWidget") && msg == QLatin1String("READY_DATA")) {
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                common->setGlobalVar(it.key().toUtf8().constData(), it.value());
        }
        return -1;  // the bus's own answer
    });
}

BarHarness::~BarHarness() {
    // Deleting the bar writes its choices to the configuration; a test that already deleted it
    // sets `bar` to null, and deleting null does nothing.
    delete bar;
    // The overlay is shared by the process; leave it idle for the next test.
    CDWidget::cd_cancel();
    NoticeBox::set_presenter(std::move(m_oldPresenter));
}

void BarHarness::init() {
    bar->init();
    // Polls until the delayed full-screen choice has sent "KSScreenItem START"; clearing
    // afterwards leaves the test only its own messages.
    EXPECT_TRUE(waitUntil([this] { return !bus.linesStartingWith("KSScreenItem START").isEmpty(); }));
    bus.clear();
}

void BarHarness::start(int delay, bool timed, int timerCount) {
    // These go into the map, not into global variables; they reach the bar only through the
    // READY_DATA the click sends to KSSettingWidget.
    settings[QStringLiteral("SettingWidget/delay")] = delay;
    settings[QStringLiteral("SettingWidget/isTimer")] = timed;
    settings[QStringLiteral("SettingWidget/timerCount")] = timerCount;
    button("tb_start_pause")->click();
}

void BarHarness::countdown_step() {
    // On failure the ASSERT leaves this helper only; the calling test goes on.
    ASSERT_NE(CDWidget::shared(), nullptr);
    CDWidget::shared()->tick();
    process_events();
}

// The second pass delivers events posted while the first pass ran, such as a queued call made by a
// slot.
void BarHarness::process_events() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QToolButton* BarHarness::button(const char* name) const {
    auto* found = bar->findChild<QToolButton*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT: the caller receives null and the failure names the widget.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QCheckBox* BarHarness::check(const char* name) const {
    auto* found = bar->findChild<QCheckBox*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString BarHarness::state_text() const {
    const QStringList states = bus.linesStartingWith(QStringLiteral("KSStateBar UPDATE_STATE "));
    if (states.isEmpty())
        return QString();
    // E.g. "KSStateBar UPDATE_STATE 已经开始中..." gives "已经开始中...".
    return states.last().mid(QStringLiteral("KSStateBar UPDATE_STATE ").size());
}

QStringList BarHarness::log_lines() {
    QStringList lines;
    for (const QString& entry : Journal::entries()) {
        // Journal entries are "<source> <event>"; only events whose source ends with "FakeLog" and
        // which begin with "log" are kept, without the source.
        const int at = entry.indexOf(QLatin1Char(' '));
        const QString event = entry.mid(at + 1);
        if (entry.left(at).endsWith(QLatin1String("FakeLog")) && event.startsWith(QLatin1String("log")))
            lines << event;
    }
    return lines;
}
