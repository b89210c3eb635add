#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <memory>

#include "IConfig.h"

class QSettings;

// The persistent key-value store of the whole program, kept in one INI file.
// contains/read/write are safe from any thread; switch files on the GUI thread only.
class Config : public IConfig {
public:
    Config();
    ~Config() override;

    void init() override;

    void setFilePath(const char* path) override;
    void setTempPathFile(const char* name) override;
    bool contains(const char* key) override;
    void write(const char* key, QVariant value) override;
    QVariant read(const char* key) override;

    // The plug-in's single object, made by get_plugin_object() and never destroyed.
    static IBase* m_inst;

private:
    static std::unique_ptr<QSettings> openSettings(const QString& path);
    static void keepCopyOfUnparsableFile(const QString& path);
    static void writeOut(QSettings& settings);

    QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;  // guarded by m_mutex; null until a file is chosen
};
