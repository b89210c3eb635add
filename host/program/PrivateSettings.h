#pragma once

#include <QString>
#include <QTemporaryDir>

class TZMain;

// A scripted run works on a private copy of the user's settings file, so nothing it chooses
// (folder, frame rate, format, live mode) reaches the stored file, even when the run is killed.
// What the run learned about the machine goes back when it ends normally: the desktop's
// screen-cast permission (its restore token, so the desktop does not ask again) and the sound
// server's rate where the stored file holds one (a value the encoder cannot take is repaired).
// The copy lives in a temporary folder that goes with this object.
// GUI thread only, created before any plug-in changes a setting.
class PrivateSettings {
public:
    explicit PrivateSettings(TZMain* host);
    ~PrivateSettings();

    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

private:
    TZMain* m_host;
    QString m_stored;  // the user's settings file
    QTemporaryDir m_folder;
    bool m_private = false;
};
