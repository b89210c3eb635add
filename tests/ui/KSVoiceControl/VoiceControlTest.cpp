// The volume control: configuration, published settings, messages to the mixer, levels from the
// mixer's threads and the missing-microphone handling.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSlider>
#include <QToolButton>
#include <cstring>
#include <thread>

#include "BusHost.h"
#include "ICommon.h"
#include "IConfig.h"
#include "TestServices.h"
#include "VoiceControl.h"
#include "VoiceWidget.h"
#include "WaitUntil.h"

namespace {

// The four keys in the order the expected arrays use: mic switch, system switch, mic volume,
// system volume.
const char* const kKeys[] = {"VoiceControl/isMic", "VoiceControl/isSys", "VoiceControl/micValue",
                             "VoiceControl/sysValue"};

class VoiceControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends the test before its body runs; common and config are taken
        // from the control only once the services are served.
        ASSERT_TRUE(TestServices::serveWithFixtures(&control, &host));
        common = control.m_common;
        config = control.m_config;
        // The fixture services live for the whole program: start each test from nothing.
        for (const char* key : kKeys) {
            config->write(key, QVariant());
            common->setGlobalVar(key, QVariant());
        }
    }

    BusHost host;
    ICommon* common = nullptr;
    IConfig* config = nullptr;
    // Declared after host, so the control is destroyed before the host it sends to.
    VoiceControl control;
};

TEST_F(VoiceControlTest, EmptyConfigurationMeansBothSourcesOnAtFullVolume) {
    control.init();
    EXPECT_TRUE(control.ui().tb_mic->isChecked());
    EXPECT_TRUE(control.ui().tb_sys->isChecked());
    EXPECT_EQ(control.ui().mic_slider->value(), 100);
    EXPECT_EQ(control.ui().sys_slider->value(), 100);
    EXPECT_TRUE(control.ui().tb_sys->isEnabled());
}

TEST_F(VoiceControlTest, StoredSettingsComeBackAndArePublishedOnReadyData) {
    struct Case {
        QVariant isMic, isSys, micValue, sysValue;
        bool mic, sys;
        int micVolume, sysVolume;
    };
    // Unset switches read as on. In the third case, 150 is clamped to 100 and -5 to 0. In the
    // fourth, the unreadable "abc" ends at 100, like an unset volume, not at 0.
    const Case cases[] = {
        {false, false, 30, 70, false, false, 30, 70},
        {true, false, 0, 100, true, false, 0, 100},
        // Out of range or unreadable volumes fall back into 0-100.
        {QVariant(), true, 150, -5, true, true, 100, 0},
        {QVariant(), QVariant(), QStringLiteral("abc"), QVariant(), true, true, 100, 100},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, so the store and the registry start empty and the same
        // control is initialised anew.
        SetUp();
        config->write(kKeys[0], c.isMic);
        config->write(kKeys[1], c.isSys);
        config->write(kKeys[2], c.micValue);
        config->write(kKeys[3], c.sysValue);
        control.init();
        EXPECT_EQ(control.ui().tb_mic->isChecked(), c.mic);
        EXPECT_EQ(control.ui().tb_sys->isChecked(), c.sys);
        EXPECT_EQ(control.ui().mic_slider->value(), c.micVolume);
        EXPECT_EQ(control.ui().sys_slider->value(), c.sysVolume);

        // READY_DATA writes what the widgets show, after clamping, to both the configuration store
        // and the global registry, so both must match the shown values.
        EXPECT_TRUE(control.recv_msg("READY_DATA", nullptr));
        const QVariant expected[] = {c.mic, c.sys, c.micVolume, c.sysVolume};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(config->read(kKeys[i]), expected[i]) << kKeys[i];
            EXPECT_EQ(common->globalVar(kKeys[i]), expected[i]) << kKeys[i];
        }
    }
}

TEST_F(VoiceControlTest, WriteCfgSavesWithoutPublishing) {
    control.init();
    control.ui().mic_slider->setValue(25);
    control.ui().tb_sys->click();
    control.recv_msg("WRITE_CFG", nullptr);
    EXPECT_EQ(config->read("VoiceControl/micValue"), QVariant(25));
    EXPECT_EQ(config->read("VoiceControl/isSys"), QVariant(false));
    // WRITE_CFG only saves; the registry stays empty because only READY_DATA publishes.
    EXPECT_TRUE(common->globalVar("VoiceControl/micValue").isNull());
}

TEST_F(VoiceControlTest, ChangesGoToTheMixerAtOnce) {
    control.init();
    // Drops whatever was recorded before, so the list holds just the four changes below, in the
    // order they were made.
    host.clear();
    control.ui().tb_mic->click();
    control.ui().mic_slider->setValue(40);
    control.ui().sys_slider->setValue(0);
    control.ui().tb_sys->click();
    EXPECT_EQ(host.lines(),
              QStringList({"KSMixAudio SWITCH_MIC false", "KSMixAudio MIC_VALUE_CHANGE 40",
                           "KSMixAudio SYS_VALUE_CHANGE 0", "KSMixAudio SWITCH_SYS false"}));
    // Each meter goes off with its own button: the mic's first, the system's last, after its
    // slider reached 0.
    EXPECT_FALSE(control.micMeter()->meterEnabled());
    EXPECT_FALSE(control.sysMeter()->meterEnabled());
}

// The mixer may refuse a switch by rewriting the bool; the meter follows its answer.
TEST_F(VoiceControlTest, MeterFollowsTheMixersAnswer) {
    control.init();
    control.ui().tb_sys->click();  // off
    // The hook runs before the message is recorded, and the control reads the bool again after
    // send_msg returns.
    host.setHook([](const char*, const char* msg, void* payload) {
        if (!strcmp(msg, "SWITCH_SYS"))
            *static_cast<bool*>(payload) = false;
    });
    control.ui().tb_sys->click();  // on, refused
    EXPECT_FALSE(control.sysMeter()->meterEnabled());
    // The record is taken after the hook, so it shows the rewritten false.
    EXPECT_EQ(host.sent().last().payload, QStringLiteral("false"));
}

// Levels arrive on the mixer's threads; the meters change only when the GUI thread runs.
TEST_F(VoiceControlTest, LevelsFromAWorkerThreadLandOnTheGuiThread) {
    std::thread mixer([this] {
        double mic = 0.6, sys = 0.25;
        control.recv_msg("UPDATE_MIC_VOICE", &mic);
        control.recv_msg("UPDATE_SYS_VOICE", &sys);
        // The meters below must still show 0.6 and 0.25. The control therefore copies the doubles
        // during each call, and a null payload changes no level.
        mic = sys = 9;  // the payload is read during the call only
        control.recv_msg("UPDATE_MIC_VOICE", nullptr);
    });
    mixer.join();
    // Both levels are still 0 because nothing reaches the meters until the GUI thread runs its
    // queued events.
    EXPECT_EQ(control.micMeter()->level(), 0);
    EXPECT_EQ(control.sysMeter()->level(), 0);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(control.micMeter()->level(), 0.6);
    EXPECT_DOUBLE_EQ(control.sysMeter()->level(), 0.25);
}

TEST_F(VoiceControlTest, MissingMicrophoneStopsARecordingThatNeedsIt) {
    control.init();
    control.recv_msg("READY_DATA", nullptr);  // publishes isMic = true
    host.clear();
    control.recv_msg("MIC_NOT_FOUND", nullptr);
    // With isMic published as true, TZMain is told first, with no payload, and then the mixer's
    // mic is switched off.
    EXPECT_EQ(host.lines(), QStringList({"TZMain MIC_NOT_FOUND", "KSMixAudio SWITCH_MIC false"}));
    EXPECT_FALSE(control.ui().tb_mic->isChecked());
    EXPECT_FALSE(control.ui().tb_mic->isEnabled());
    EXPECT_FALSE(control.ui().mic_slider->isEnabled());
    EXPECT_FALSE(control.micMeter()->meterEnabled());
}

TEST_F(VoiceControlTest, MissingMicrophoneOnlyReportsWhenTheRecordingDoesNotUseIt) {
    control.init();
    control.ui().tb_mic->click();
    control.recv_msg("READY_DATA", nullptr);  // publishes isMic = false
    host.clear();
    control.recv_msg("MIC_NOT_FOUND", nullptr);
    EXPECT_EQ(host.lines(), QStringList({"KSMixAudio SWITCH_MIC false"}));
    // The status text follows later, from the event loop.
    ASSERT_TRUE(waitUntil([this] { return host.sent().size() == 2; }));
    EXPECT_EQ(
        host.lines().last(),
        QStringLiteral("KSStateBar UPDATE_STATE 未检测到录音设备, 麦控制不可用。录制继续中 ..."));
    EXPECT_FALSE(control.ui().mic_slider->isEnabled());
}

TEST_F(VoiceControlTest, MissingMicrophoneFromAWorkerThreadIsHandledOnTheGuiThread) {
    control.init();
    control.recv_msg("READY_DATA", nullptr);
    std::thread mixer([this] { control.recv_msg("MIC_NOT_FOUND", nullptr); });
    mixer.join();
    // Called off the GUI thread, the control changes no widget at once; the button changes only
    // once processEvents runs the queued handling.
    EXPECT_TRUE(control.ui().tb_mic->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(control.ui().tb_mic->isEnabled());
    EXPECT_FALSE(control.ui().tb_mic->isChecked());
}

}  // namespace
