#pragma once

#include <QString>

#include "IBase.h"

class QMenu;

// Optional, separately downloaded plug-ins (bus names beginning with "PKS").
class IPlugin : public IBase {
public:
    ~IPlugin() override;

    virtual QString plugin_version() = 0;
    virtual QMenu* plugin_menu() = 0;
    // Display name; also the configuration key of the widget's visibility.
    virtual QString plugin_name() = 0;
    virtual QWidget* plugin_widget() = 0;
};
