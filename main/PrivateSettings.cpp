#include "PrivateSettings.h"

#include <QFile>

#include "IConfig.h"
#include "TZMain.h"

PrivateSettings::PrivateSettings(TZMain* host) {
    const QString stored = TZMain::config_file_path(host->m_common);
    const QString copy = m_folder.filePath(QStringLiteral("settings.ini"));
    if (!m_folder.isValid())
        return;  // no temporary folder: the panel's own restore still puts the values back
    if (QFile::exists(stored))
        QFile::copy(stored, copy);
    host->m_config->setFilePath(copy.toUtf8().constData());
}
