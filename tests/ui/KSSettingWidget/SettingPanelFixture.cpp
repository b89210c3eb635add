/*
 * Builds the setting each settings-panel test runs in and takes it down again. SetUp loads the
 * fixture common services, gives them an application name, creates a hot-key manager whose file
 * lives in the temporary folder, and replaces the message-box presenter with one that records each
 * request. makePanel sets the panel's bus, store and services before init, so init runs with them.
 * TearDown puts the earlier presenter back before the hot-key manager is destroyed.
 */
#include "SettingPanelFixture.h"

#include "WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "ICommon.h"

void SettingPanelFixture::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_common = TestServices::fixtureCommon();
    ASSERT_NE(m_common, nullptr) << "the fixture plug-ins must be built";
    m_common->setGlobalVar("APP_NAME", QStringLiteral("Kestrova"));
    m_hotKeys = std::make_unique<GXHotKeyMgr>(m_dir.filePath(QStringLiteral("hotkey.cfg")));
    // Each caught box answers with its escape button, as a user closing it would; the previous
    // presenter is kept for TearDown.
    m_oldPresenter = SettingMessageBox::setPresenter([this](const SettingMessageBox::Request& r) {
        m_boxes.append(r);
        return r.escapeButton;
    });
}

void SettingPanelFixture::TearDown() {
    SettingMessageBox::setPresenter(m_oldPresenter);
    m_hotKeys.reset();
}

std::unique_ptr<SettingWidget> SettingPanelFixture::makePanel(IConfig* config) {
    auto panel = std::make_unique<SettingWidget>();
    // Assigned before init() so that init already works with this bus, store and services.
    panel->m_host = &m_bus;
    panel->m_config = config;
    panel->m_common = m_common;
    panel->setHotKeyManager(m_hotKeys.get());
    panel->init();
    return panel;
}

QString SettingPanelFixture::controlValue(SettingWidget& panel, const QString& name) {
    // A wrong name makes findChild return null, every cast fail and the placeholder text come
    // back, so the mismatch shows in the failing expectation.
    QObject* control = panel.findChild<QObject*>(name);
    if (auto* box = qobject_cast<QDoubleSpinBox*>(control))
        return box->text();
    if (auto* box = qobject_cast<QSpinBox*>(control))
        return QString::number(box->value());
    if (auto* box = qobject_cast<QComboBox*>(control))
        return QString::number(box->currentIndex());
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    return QStringLiteral("<no control %1>").arg(name);
}

bool SettingPanelFixture::waitForBox() {
    // True once the presenter has recorded at least one box.
    return waitUntil([this] { return !m_boxes.isEmpty(); });
}
