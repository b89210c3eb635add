/*
 * Gathers the trust material for the store and the upgrader. The keys are the program's key file
 * under the core root plus the user's key folder under the app data path. It also supplies the
 * translated text for each signature verdict and a per-plug-in-folder "user" mark kept in the
 * config. Every function is static and returns empty or false, or does nothing, when its service
 * is null.
 */
#include "StoreTrust.h"

#include "ICommon.h"
#include "IConfig.h"
#include "TZManager.h"

namespace {

// There is one config key per plug-in folder. For example, folder "foo" gives PLUGIN_TRUST/foo.
QByteArray trust_key(const QString& pluginFolder) {
    return QByteArrayLiteral("PLUGIN_TRUST/") + pluginFolder.toUtf8();
}

}  // namespace

QString StoreTrust::userKeysFolder(ICommon* common) {
    if (!common)
        return {};
    return QString::fromStdString(common->getAppDataPath()) + QLatin1Char('/') +
           QLatin1String(kUserKeysFolder);
}

// With a null common the user folder is empty, so TrustedKeys::load receives only the program's
// key file path plus an empty folder.
TrustedKeys StoreTrust::keys(ICommon* common) {
    return TrustedKeys::load(TZManager::core_root() + QLatin1Char('/') +
                                 QLatin1String(kProgramKeysFile),
                             userKeysFolder(common));
}

QString StoreTrust::verdictText(ArchiveSignature::Verdict verdict) {
    switch (verdict) {
    case ArchiveSignature::Verdict::Trusted:
        return {};
    case ArchiveSignature::Verdict::NotSigned:
        return tr("未签名");
    case ArchiveSignature::Verdict::UnknownKey:
        return tr("签名密钥未知");
    case ArchiveSignature::Verdict::Damaged:
        return tr("已损坏");
    }
    return {};
}

void StoreTrust::setUserTrusted(IConfig* config, const QString& pluginFolder, bool userTrusted) {
    if (!config || pluginFolder.isEmpty())
        return;
    // Clearing writes an empty string rather than removing the key. isUserTrusted counts any value
    // but "user" as untrusted.
    config->write(trust_key(pluginFolder).constData(),
                  userTrusted ? QStringLiteral("user") : QString());
}

bool StoreTrust::isUserTrusted(IConfig* config, const QString& pluginFolder) {
    if (!config || pluginFolder.isEmpty())
        return false;
    return config->read(trust_key(pluginFolder).constData()).toString() == QLatin1String("user");
}
