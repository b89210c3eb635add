#include "PrivateSettings.h"

#include <QFile>
#include <QSettings>

#include "IConfig.h"
#include "TZMain.h"

namespace {

struct CarriedKey {
    const char* key;
    bool onlyOverStored;  // carried only where the stored file already holds the key
};

// State the run learned, never a choice it made.
constexpr CarriedKey kCarriedBack[] = {
    {"ScreenItem/restoreToken", false},
    {"SYS_HOOK_FREQ", true},
};

}  // namespace

PrivateSettings::PrivateSettings(TZMain* host)
    : m_host(host), m_stored(TZMain::config_file_path(host->m_common)) {
    const QString copy = m_folder.filePath(QStringLiteral("settings.ini"));
    if (!m_folder.isValid())
        return;  // no temporary folder: the panel's own restore still puts the values back
    if (QFile::exists(m_stored))
        QFile::copy(m_stored, copy);
    host->m_config->setFilePath(copy.toUtf8().constData());
    m_private = true;
}

PrivateSettings::~PrivateSettings() {
    if (!m_private)
        return;
    QSettings stored(m_stored, QSettings::IniFormat);
    for (const CarriedKey& carried : kCarriedBack) {
        const QString key = QString::fromLatin1(carried.key);
        const QVariant learned = m_host->m_config->read(carried.key);
        if (learned.isNull() || (carried.onlyOverStored && !stored.contains(key)))
            continue;
        if (stored.value(key).toString() != learned.toString())
            stored.setValue(key, learned);  // the file is rewritten only when a value changed
    }
}
