#pragma once

#include <QMap>
#include <QString>

#include "ISkinManager.h"

// The skin plug-in object: wraps content widgets into skinned windows and finds them again by
// the content's object name. Called on the GUI thread only.
class SkinManager : public ISkinManager {
public:
    static SkinManager* m_inst;

    void init() override {}
    // "RELEASE" hides every skin and its tray icon; answers true.
    int recv_msg(const char* msg, void* payload) override;

    // A later window of the same object name replaces the earlier one in the map.
    ISkin* skin_widget(QWidget* content) override;
    ISkin* get_skin(const QString& name) override;
    void clear();

private:
    QMap<QString, ISkin*> m_skins;
};
