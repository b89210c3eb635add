#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A program tree of one test: app/ with the core folders tzbase, kestrova and ui (made the core
// plug-in root through KESTROVA_PLUGIN_ROOT) and data/ (made XDG_DATA_HOME). Fixture libraries
// are copied in under the bus names a test wants; every copy is a fresh library with fresh
// singletons. The environment is restored when the tree goes away.
class TestPluginTree {
public:
    TestPluginTree();
    ~TestPluginTree();

    // Copies the fixture library `fixture` to <folder>/<busName>.so and returns the new path.
    // folder is relative to app/ or absolute; it is created when missing.
    QString add(const QString& fixture, const QString& folder, const QString& busName);
    // The first `bytes` bytes of a fixture library: a damaged plug-in file.
    QString add_truncated(const QString& fixture, const QString& folder, const QString& busName,
                          int bytes);
    // In-memory stand-ins for TZConfig, TZCommon and TZLog in tzbase.
    void add_fake_services();
    // The real TZConfig, TZCommon and TZLog from $KESTROVA_APP_DIR/tzbase; false when not built.
    bool add_real_services();
    // KSEncode (in encodeFolder), KSMixVideo, KSMixAudio in kestrova; KSControlBar and
    // KSVoiceControl in ui.
    void add_pipeline(const QString& encodeFolder = QStringLiteral("kestrova"));
    // What the main window needs beyond the pipeline: KSStateBar and KSSettingWidget widgets,
    // the preview view TZGraphicsView, a KSNetWork message target and the skin manager TZSkin.
    void add_window_plugins();

    QString app_dir() const;
    QString data_dir() const;

private:
    QString folder_path(const QString& folder) const;

    QTemporaryDir m_dir;
    QByteArray m_oldRoot;
    QByteArray m_oldData;
};
