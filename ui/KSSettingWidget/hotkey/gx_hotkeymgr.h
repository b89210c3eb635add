#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

class GlobalShortcut;

// Index of a hot key.
enum GSC { GSC_START_PAUSE = 0, GSC_STOP = 1, GSC_Length = 2 };

// Owns the two system-wide hot keys, loads and saves them in "hotkey.cfg" and turns their
// activation into hotKeyActive(index). GUI thread only.
class GXHotKeyMgr : public QObject {
    Q_OBJECT

public:
    // Registers the built-in keys (start/pause "Ctrl+F1", stop "Ctrl+F3").
    explicit GXHotKeyMgr(const QString& cfgPath = defaultCfgPath(), QObject* parent = nullptr);
    // Saves the keys to the file.
    ~GXHotKeyMgr() override;

    // The one shared manager, created on first use and destroyed when the application ends.
    static GXHotKeyMgr* instance();
    // "hotkey.cfg" in the application-data folder ($XDG_DATA_HOME/Kestrova).
    static QString defaultCfgPath();

    QString cfgPath() const { return m_cfgPath; }
    void setCfgPath(const QString& path) { m_cfgPath = path; }

    // Loads the file. False when a key could not be registered (another program holds it),
    // also when there is no file and a built-in key could not be registered.
    bool initLoad();
    // False when the key could not be registered or the index is not a hot key.
    bool setShortCut(GSC index, const QKeySequence& sequence);
    // The current sequence; also one that could not be registered. Empty for a bad index.
    void getShortCut(GSC index, QKeySequence& sequence) const;
    // Writes the file in one piece: a failed write leaves the previous file as it was.
    bool exportToCfg();
    // Off: the keys stay registered (and saved) but their presses are ignored, for a desktop
    // that delivers the same keys another way.
    void setGrabsEnabled(bool enabled);

signals:
    void hotKeyActive(int index);

public slots:
    void slot_start();
    void slot_stop();

private:
    static bool validIndex(int index) { return index >= 0 && index < GSC_Length; }
    void defaultValue();
    bool importFromCfg();

    GlobalShortcut* m_gsc[GSC_Length];
    bool m_accepted[GSC_Length] = {true, true};  // the last registration's result per key
    QString m_cfgPath;
};
