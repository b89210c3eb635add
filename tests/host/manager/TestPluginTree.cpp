/*
 * Builds a throw-away plug-in tree in a temporary directory, with app/tzbase, app/kestrova, app/ui
 * and data. For the tree's lifetime it points KESTROVA_PLUGIN_ROOT and XDG_DATA_HOME at that tree,
 * and the destructor restores the previous values. Fixtures are prebuilt libraries copied under a
 * bus name, so one fixture can stand in for several modules. Helpers add the three services, the
 * capture pipeline and the window plug-ins, and every added file is returned as a path so tests
 * can rename, link or resolve it.
 */
#include "TestPluginTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString fixture_file(const QString& fixture) {
    // KESTROVA_FIXTURE_DIR is a compile-time string, so "RecordingBase" becomes "<fixture
    // dir>/RecordingBase.so".
    return QStringLiteral(KESTROVA_FIXTURE_DIR "/") + fixture + QStringLiteral(".so");
}

}  // namespace

TestPluginTree::TestPluginTree()
    : m_oldRoot(qgetenv("KESTROVA_PLUGIN_ROOT")), m_oldData(qgetenv("XDG_DATA_HOME")) {
    // A constructor cannot use ASSERT, so a failure here is recorded and the test continues.
    EXPECT_TRUE(m_dir.isValid());
    for (const char* folder : {"app/tzbase", "app/kestrova", "app/ui", "data"})
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    qputenv("KESTROVA_PLUGIN_ROOT", app_dir().toUtf8());
    qputenv("XDG_DATA_HOME", data_dir().toUtf8());
}

TestPluginTree::~TestPluginTree() {
    qputenv("KESTROVA_PLUGIN_ROOT", m_oldRoot);
    qputenv("XDG_DATA_HOME", m_oldData);
}

// folder may be relative to app or absolute, such as data_dir() or the plug-in folder, because
// absoluteFilePath leaves an absolute path unchanged. QFile::copy does not overwrite, so adding
// the same bus name to the same folder twice fails the check.
QString TestPluginTree::add(const QString& fixture, const QString& folder, const QString& busName) {
    const QString target = folder_path(folder) + QLatin1Char('/') + busName + QStringLiteral(".so");
    EXPECT_TRUE(QFile::copy(fixture_file(fixture), target)) << qPrintable(target);
    return target;
}

QString TestPluginTree::add_truncated(const QString& fixture, const QString& folder,
                                      const QString& busName, int bytes) {
    QFile source(fixture_file(fixture));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    const QString target = folder_path(folder) + QLatin1Char('/') + busName + QStringLiteral(".so");
    QFile out(target);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    // Only the first `bytes` bytes are written, and a shorter fixture is copied whole. out is
    // closed by its destructor on return.
    out.write(source.read(bytes));
    return target;
}

void TestPluginTree::add_fake_services() {
    add(QStringLiteral("FakeConfig"), QStringLiteral("tzbase"), QStringLiteral("TZConfig"));
    add(QStringLiteral("FakeCommon"), QStringLiteral("tzbase"), QStringLiteral("TZCommon"));
    add(QStringLiteral("FakeLog"), QStringLiteral("tzbase"), QStringLiteral("TZLog"));
}

bool TestPluginTree::add_real_services() {
    // The plug-ins find their shared libraries (the pool) in ../lib, as in the built tree.
    const QString lib = QDir(app_dir()).absoluteFilePath(QStringLiteral("lib"));
    // The link is made only when lib is missing, so a second call in the same tree reuses it. A
    // failed link returns false before any copy is made.
    if (!QFileInfo::exists(lib) &&
        !QFile::link(qEnvironmentVariable("KESTROVA_APP_DIR") + QStringLiteral("/lib"), lib))
        return false;
    const QString built = qEnvironmentVariable("KESTROVA_APP_DIR") + QStringLiteral("/tzbase/");
    for (const char* name : {"TZConfig.so", "TZCommon.so", "TZLog.so"}) {
        const QString file = QString::fromLatin1(name);
        // Stops at the first failed copy; earlier copies stay in place.
        if (!QFile::copy(built + file, folder_path(QStringLiteral("tzbase")) + '/' + file))
            return false;
    }
    return true;
}

void TestPluginTree::add_pipeline(const QString& encodeFolder) {
    const QString capture = QStringLiteral("RecordingCapture");
    const QString widget = QStringLiteral("RecordingWidget");
    // Only KSEncode's folder can be chosen, so a test can place it in another folder to check name
    // clashes.
    add(capture, encodeFolder, QStringLiteral("KSEncode"));
    add(capture, QStringLiteral("kestrova"), QStringLiteral("KSMixVideo"));
    add(capture, QStringLiteral("kestrova"), QStringLiteral("KSMixAudio"));
    add(widget, QStringLiteral("ui"), QStringLiteral("KSControlBar"));
    add(widget, QStringLiteral("ui"), QStringLiteral("KSVoiceControl"));
}

void TestPluginTree::add_window_plugins() {
    const QString widget = QStringLiteral("RecordingWidget");
    add(widget, QStringLiteral("ui"), QStringLiteral("KSStateBar"));
    add(widget, QStringLiteral("ui"), QStringLiteral("KSSettingWidget"));
    add(QStringLiteral("RecordingView"), QStringLiteral("ui"), QStringLiteral("TZGraphicsView"));
    add(QStringLiteral("RecordingBase"), QStringLiteral("kestrova"), QStringLiteral("KSNetWork"));
    add(QStringLiteral("RecordingSkin"), QStringLiteral("ui"), QStringLiteral("TZSkin"));
}

QString TestPluginTree::app_dir() const {
    return m_dir.filePath(QStringLiteral("app"));
}

QString TestPluginTree::data_dir() const {
    return m_dir.filePath(QStringLiteral("data"));
}

QString TestPluginTree::folder_path(const QString& folder) const {
    // The folder is created on demand, so nested targets such as "kestrova/nested" work without
    // setup.
    const QString path = QDir(app_dir()).absoluteFilePath(folder);
    QDir().mkpath(path);
    return path;
}
