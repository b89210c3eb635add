#pragma once

#include <QRect>
#include <QString>

#include "BusHost.h"
#include "IConfig.h"
#include "TestCommon.h"
#include "TestLog.h"

class ICaptureBase;
class IItem;

// The real TZCommon, KSMixVideo and KSScreenItem from the runnable tree, loaded through
// get_plugin_object and wired the way the host wires them: one bus, the common services
// (counted, so every video node can be followed home), a log and a configuration. The control
// bar is a stand-in that switches the preview on, as the real one does on "START_PREVIEW".
// Test thread only, except what the plug-ins' threads call (the bus, the services, the log).
class LoadedPipeline {
public:
    LoadedPipeline();

    bool loaded() const { return m_mixer && m_item; }
    QString error() const { return m_error; }

    ICaptureBase* mixer() const { return m_mixer; }
    IBase* item() const { return m_item; }
    TestCommon& common() { return *m_common; }
    BusHost& bus() { return m_bus; }
    TestLog& log() { return m_log; }

private:
    IBase* load(const QString& relativePath);

    class Config : public IConfig {
    public:
        void init() override {}
        void setFilePath(const char*) override {}
        void setTempPathFile(const char*) override {}
        bool contains(const char*) override { return false; }
        void write(const char*, QVariant) override {}
        QVariant read(const char*) override { return QVariant(); }
    };

    QString m_error;
    BusHost m_bus;
    TestLog m_log;
    Config m_config;
    TestCommon* m_common = nullptr;  // lives as long as the plug-ins: never deleted
    ICaptureBase* m_mixer = nullptr;
    IBase* m_item = nullptr;
};
