#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "SettingMessageBox.h"
#include "BusHost.h"
#include "MemoryConfig.h"
#include "TestServices.h"
#include "SettingWidget.h"
#include "gx_hotkeymgr.h"

class ICommon;

// A settings panel wired the way the host wires it: a recording bus, a configuration store of
// the test's choice, the fixture common services and a hot-key manager of its own (file in a
// temporary folder). Boxes are caught instead of shown. Test thread only.
class SettingPanelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A panel after init(); destroy it before the store it was given.
    std::unique_ptr<SettingWidget> makePanel(IConfig* config);
    // The value a control shows, as text: spin boxes and combo boxes (index) by number, check
    // boxes as "true"/"false", line edits and the offset box by their text.
    static QString controlValue(SettingWidget& panel, const QString& name);
    // Runs the event loop until a box arrived (bounded, so a missing box fails, not hangs).
    bool waitForBox();

    BusHost m_bus;
    ICommon* m_common = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<GXHotKeyMgr> m_hotKeys;
    QList<SettingMessageBox::Request> m_boxes;

private:
    SettingMessageBox::Presenter m_oldPresenter;
};
