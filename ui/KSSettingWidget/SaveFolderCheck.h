#pragma once

#include <QCoreApplication>
#include <QString>

class QWidget;

// Whether recordings can be written into a folder; tells the user why not in a "提示" box
// (parent `parent`). GUI thread only (it may show a box).
class SaveFolderCheck {
    Q_DECLARE_TR_FUNCTIONS(SaveFolderCheck)

public:
    static bool checkReadWrite(QWidget* parent, const QString& path);
};
