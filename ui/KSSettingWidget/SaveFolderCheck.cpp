#include "SaveFolderCheck.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include "SettingMessageBox.h"

bool SaveFolderCheck::checkReadWrite(QWidget* parent, const QString& path) {
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir()) {
        SettingMessageBox::information(parent, tr("提示"),
                                       tr("存储路径无效, 请重新选择 '文件夹' 路径!"), tr("确定"));
        return false;
    }
    // A probe file of a fresh, unique name, removed again: a fixed name such as "1.txt" could
    // be one of the user's own files, which the check would then delete.
    QTemporaryFile probe(path + QStringLiteral("/.kestrova-write-check-XXXXXX"));
    if (probe.open())
        return true;
    SettingMessageBox::information(
        parent, tr("提示"), tr("当前路径没有读写权限,请以管理员权限运行软件 \n %1").arg(path));
    return false;
}
