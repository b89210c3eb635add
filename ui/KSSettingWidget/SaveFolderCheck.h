#pragma once

#include <QString>

class QWidget;

// Whether recordings can be written into a folder; tells the user why not in a "提示" box
// (parent `parent`). GUI thread only (it may show a box).
class SaveFolderCheck {
public:
    static bool checkReadWrite(QWidget* parent, const QString& path);
};
