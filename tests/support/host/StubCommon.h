#pragma once

#include "ICommon.h"

// Common services that answer every call with an empty value ("no", nothing, null): the base of
// the stand-ins, which override only what their tests look at. Stateless, so safe from any
// thread; a subclass states its own contract.
class StubCommon : public ICommon {
public:
    void init() override {}
    // Values set here are discarded, so globalVar never gives back what a plug-in stored.
    void setGlobalVar(const char*, QVariant) override {}
    QVariant globalVar(const char*) override { return QVariant(); }

    bool is_exe_running(const char*) override { return false; }
    // check_single_exe answers true and screenNum answers 1, unlike the empty answers around them.
    bool check_single_exe(const char*) override { return true; }
    // Both delayCall overloads do nothing, so the given slot or callback never runs.
    void delayCall(int, QObject*, const char*) override {}
    void delayCall(int, QObject*, const char*, void (*)(void*), void*) override {}
    QRect screenRect() override { return QRect(); }
    QRect deskRect() override { return QRect(); }
    int screenNum() override { return 1; }

    std::string getAppLogPath() override { return {}; }
    std::string getAppPluginCommonPath() override { return {}; }
    std::string getAppPluginPath() override { return {}; }
    std::string getAppPluginTmpPath() override { return {}; }
    std::string getAppDataPath() override { return {}; }
    std::string getTempPath() override { return {}; }

    std::string getMacAddr() override { return {}; }
    std::string getComputerName() override { return {}; }
    std::string getUserName() override { return {}; }
    // Reports every port as unusable; TestCommon overrides this to answer true.
    bool checkPortIsOk(int) override { return false; }
    QList<QMap<QString, QString>> geNetAdapterList() override { return {}; }
    std::map<int, std::string> getProcessMap() override { return {}; }
    bool adjustProcessTokenPrivilege() override { return false; }
    bool is_xp() override { return false; }
    bool is_win7() override { return false; }
    bool is_win10() override { return false; }

    // gx_malloc always answers null, so code taking video nodes from these services gets none;
    // gx_free ignores whatever node it is given.
    GXMemNode* gx_malloc(int, int) override { return nullptr; }
    void gx_free(GXMemNode*, int) override {}

    // The directory helpers report failure without touching the file system.
    bool removeDir(const QString&) override { return false; }
    bool makeDirs(const QString&) override { return false; }
    bool moveDir(const QString&, const QString&, bool) override { return false; }
    bool deleteDir(const QString&) override { return false; }

    // The MD5 calls return null pointers rather than strings.
    char* MD5File(const char*) override { return nullptr; }
    char* MD5String(char*) override { return nullptr; }
    std::string Base64Encode(const char*) override { return {}; }
    std::string Base64Decode(const char*) override { return {}; }
};
