/*
 * Static helpers around the outside upgrade program. relocate moves a copy the upgrader left in
 * the temp subfolder into the app data folder. program prefers that data-folder copy over the one
 * beside the executable. start launches it detached only when can_start agrees.
 */
#include "Upgrader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QVariant>

#include "ICommon.h"

void Upgrader::relocate(ICommon* common) {
    const QString tempFolder = QStringLiteral("%1/%2").arg(
        QString::fromStdString(common->getTempPath()), QStringLiteral("Kestrova"));
    const QString source = tempFolder + QLatin1Char('/') + QLatin1String(kProgram);
    const QString target = QStringLiteral("%1/%2").arg(
        QString::fromStdString(common->getAppDataPath()), QLatin1String(kProgram));
    if (QFile::exists(source)) {
        // QFile::copy does not overwrite an existing file, so the old target must go first.
        if (QFile::exists(target))
            QFile::remove(target);
        // The source is removed only after a successful copy; removeDir then clears the whole temp
        // folder either way.
        if (QFile::copy(source, target))
            QFile::remove(source);
    }
    common->removeDir(tempFolder);
}

QString Upgrader::program(ICommon* common) {
    const QString inData = QStringLiteral("%1/%2").arg(
        QString::fromStdString(common->getAppDataPath()), QLatin1String(kProgram));
    if (QFile::exists(inData))
        return inData;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kProgram);
}

bool Upgrader::can_start(ICommon* common) {
    if (common->is_exe_running(program(common).toUtf8().constData()))
        return false;
    // A null UPDATE_DIFF global means no difference text is known, so there is nothing to pass.
    return !common->globalVar("UPDATE_DIFF").isNull();
}

bool Upgrader::start(ICommon* common, const QString& package) {
    if (!can_start(common) || package.isEmpty())
        return false;
    // Separate arguments: no shell parses them, so the difference text needs no escaping.
    const QStringList arguments{QCoreApplication::applicationFilePath(),
                                common->globalVar("UPDATE_DIFF").toString(), package};
    return QProcess::startDetached(program(common), arguments);
}
