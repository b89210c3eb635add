/*
 * Shared helpers for the store tests: reading and clicking a store row's state column, building
 * one plug-in offer, finding the host's plug-in folder and the fixture libraries, and preparing
 * signing keys. The row helpers look only at the direct children of PluginItem::actionArea(), so
 * widgets nested deeper are never seen or clicked. The key helpers go through test_key_file, which
 * builds every key path from the KESTROVA_SOURCE_DIR environment variable. trust_test_key copies a
 * public key into the folder StoreTrust::userKeysFolder names, and sign_with_test_key writes a
 * signature file beside the archive. Both return false as soon as any step fails.
 */
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "ArchiveSignature.h"
#include "ICommon.h"
#include "StoreTrust.h"
#include "PluginItem.h"
#include "TestMain.h"

QStringList state_of(PluginItem* item) {
    QStringList shown;
    // Only direct children are listed, in the order findChildren returns them; any other widget
    // type is skipped, so a row with no button, label or bar gives an empty list.
    const auto children =
        item->actionArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (auto* button = qobject_cast<QPushButton*>(child))
            shown << button->text();
        else if (auto* label = qobject_cast<QLabel*>(child))
            shown << label->text();
        else if (qobject_cast<QProgressBar*>(child))
            shown << QStringLiteral("progress");
    }
    return shown;
}

bool click_state_button(PluginItem* item) {
    const auto buttons =
        item->actionArea()->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return false;
    // Only the first direct button is clicked, even when the row shows several.
    buttons.first()->click();
    return true;
}

QVariant offer(const QString& name, const QString& version, const QString& url,
               const QString& sizeKb, const QString& detail) {
    // Every value is a string, the size included, and the dependency and version-range keys are
    // always empty strings.
    return QVariantMap{{"plugin_name", name},       {"plugin_version", version},
                       {"download_url", url},       {"plugin_size", sizeKb},
                       {"plugin_detail", detail},   {"depend_url", ""},
                       {"support_version_min", ""}, {"support_version_max", ""}};
}

QString plugin_folder(TestMain* main) {
    return QString::fromStdString(main->m_common->getAppPluginPath());
}

QByteArray fixture_library(const QString& fixture) {
    // KESTROVA_FIXTURE_DIR is a string literal joined at compile time; a missing or unreadable
    // library yields an empty array, the same as an empty file.
    QFile file(QStringLiteral(KESTROVA_FIXTURE_DIR "/") + fixture + QStringLiteral(".so"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString test_key_file(const QString& name, const QString& suffix) {
    // If the variable is unset, the result starts with "/tests/fixtures/keys/", which is a path
    // from the file system root.
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + QStringLiteral("/tests/fixtures/keys/") +
           name + suffix;
}

bool trust_test_key(TestMain* main, const QString& name) {
    const QString folder = StoreTrust::userKeysFolder(main->m_common);
    // mkpath also succeeds when the folder already exists, but QFile::copy refuses to overwrite,
    // so trusting the same key a second time returns false.
    return QDir().mkpath(folder) &&
           QFile::copy(test_key_file(name, ".pub"), folder + QLatin1Char('/') + name + ".pub");
}

bool sign_with_test_key(const QString& archive, const QString& name) {
    QFile secret(test_key_file(name, ".secret"));
    if (!secret.open(QIODevice::ReadOnly))
        return false;
    ArchiveSignature::Signature signature;
    if (!ArchiveSignature::sign(archive, secret.readAll(), &signature, nullptr))
        return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves no partial signature;
    // a formatted signature of zero bytes also counts as failure.
    QSaveFile out(archive + QLatin1String(ArchiveSignature::kSuffix));
    return out.open(QIODevice::WriteOnly) && out.write(ArchiveSignature::format(signature)) > 0 &&
           out.commit();
}
