#pragma once

#include <QTemporaryDir>

class TZMain;

// A scripted run works on a private copy of the user's settings file, so nothing it chooses
// (folder, frame rate, format, live mode) reaches the stored file, even when the run is killed.
// The copy lives in a temporary folder that goes with this object.
// GUI thread only, before any plug-in changes a setting.
class PrivateSettings {
public:
    explicit PrivateSettings(TZMain* host);

private:
    QTemporaryDir m_folder;
};
