#pragma once

#include <QMap>
#include <QString>
#include <atomic>
#include <mutex>

#include "ICommon.h"
#include "MemBlock/GXMemPool.h"

// Common services for the video tests. Over a real ICommon (the loaded TZCommon) it forwards
// everything; alone it keeps its own global variables and video pool. Either way it counts the
// video nodes handed out and given back, so a test sees every frame come home.
// Safe from any thread.
class TestCommon : public ICommon {
public:
    explicit TestCommon(ICommon* real = nullptr) : m_real(real) {}

    // Video nodes taken and not yet given back through these services.
    int outstanding() const { return m_taken.load() - m_givenBack.load(); }
    int taken() const { return m_taken.load(); }
    // The pool of the stand-alone services (null over a real one).
    GXMemPool* ownPool() { return m_real ? nullptr : &m_pool; }
    // Makes gx_malloc answer null (a pool without memory).
    void setEmpty(bool empty) { m_empty.store(empty); }

    void init() override {}
    void setGlobalVar(const char* name, QVariant value) override;
    QVariant globalVar(const char* name) override;
    GXMemNode* gx_malloc(int len, int kind) override;
    void gx_free(GXMemNode* node, int kind) override;

    bool is_exe_running(const char*) override { return false; }
    bool check_single_exe(const char*) override { return true; }
    void delayCall(int, QObject*, const char*) override {}
    void delayCall(int, QObject*, const char*, void (*)(void*), void*) override {}
    QRect screenRect() override { return m_real ? m_real->screenRect() : QRect(); }
    QRect deskRect() override { return m_real ? m_real->deskRect() : QRect(); }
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
    bool checkPortIsOk(int) override { return true; }
    QList<QMap<QString, QString>> geNetAdapterList() override { return {}; }
    std::map<int, std::string> getProcessMap() override { return {}; }
    bool adjustProcessTokenPrivilege() override { return false; }
    bool is_xp() override { return false; }
    bool is_win7() override { return false; }
    bool is_win10() override { return false; }
    bool removeDir(const QString&) override { return false; }
    bool makeDirs(const QString&) override { return false; }
    bool moveDir(const QString&, const QString&, bool) override { return false; }
    bool deleteDir(const QString&) override { return false; }
    char* MD5File(const char*) override { return nullptr; }
    char* MD5String(char*) override { return nullptr; }
    std::string Base64Encode(const char*) override { return {}; }
    std::string Base64Decode(const char*) override { return {}; }

private:
    ICommon* const m_real;
    std::mutex m_lock;
    QMap<QString, QVariant> m_globals;  // guarded by m_lock
    GXMemPool m_pool;
    std::atomic<int> m_taken{0};
    std::atomic<int> m_givenBack{0};
    std::atomic<bool> m_empty{false};
};
