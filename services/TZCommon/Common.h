/*
 * Declares the single object that implements ICommon for the host, handed out by
 * get_plugin_object. Its members hold the state the calls share. That state is the global-variable
 * registry, from which the folder resolver also reads APP_NAME, plus the single-instance locks,
 * the pool of ticking delay timers and separate memory pools for audio and video buffers.
 */
#pragma once

#include <memory>

#include "AppFolders.h"
#include "DelayManager.h"
#include "GlobalVarRegistry.h"
#include "ICommon.h"
#include "SingleInstanceLocks.h"

// Only declared here. The constructor and destructor are defined in Common.cpp, where the type is
// complete, as the unique_ptr pools require.
class GXMemPool;

// The common-services plug-in object. Safe from any thread, except the screen queries, which
// belong to the GUI thread.
class Common : public ICommon {
public:
    Common();
    ~Common() override;

    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;

    // Set once by get_plugin_object; null before its first call.
    static IBase* m_inst;

    void init() override;

    void setGlobalVar(const char* name, QVariant value) override;
    QVariant globalVar(const char* name) override;

    bool is_exe_running(const char* path) override;
    bool check_single_exe(const char* name) override;

    void delayCall(int ms, QObject* receiver, const char* member) override;
    void delayCall(int ms, QObject* receiver, const char* member, void (*tick)(void*),
                   void* data) override;

    QRect screenRect() override;
    QRect deskRect() override;
    int screenNum() override;

    std::string getAppLogPath() override;
    std::string getAppPluginCommonPath() override;
    std::string getAppPluginPath() override;
    std::string getAppPluginTmpPath() override;
    std::string getAppDataPath() override;
    std::string getTempPath() override;

    std::string getMacAddr() override;
    std::string getComputerName() override;
    std::string getUserName() override;
    bool checkPortIsOk(int port) override;
    QList<QMap<QString, QString>> geNetAdapterList() override;
    std::map<int, std::string> getProcessMap() override;
    bool adjustProcessTokenPrivilege() override;
    bool is_xp() override;
    bool is_win7() override;
    bool is_win10() override;

    // kind 1 selects the audio pool and any other value selects the video pool; gx_free prefers
    // the node's own pool over kind.
    GXMemNode* gx_malloc(int len, int kind) override;
    void gx_free(GXMemNode* node, int kind) override;

    bool removeDir(const QString& path) override;
    bool makeDirs(const QString& path) override;
    bool moveDir(const QString& from, const QString& to, bool move) override;
    bool deleteDir(const QString& path) override;

    char* MD5File(const char* path) override;
    char* MD5String(char* text) override;
    std::string Base64Encode(const char* text) override;
    std::string Base64Decode(const char* text) override;

private:
    GXMemPool* poolFor(int kind) const;

    // Must stay declared before m_folders: members are built in declaration order, and m_folders
    // stores a reference to m_globals in its constructor.
    GlobalVarRegistry m_globals;
    AppFolders m_folders;
    SingleInstanceLocks m_instanceLocks;
    DelayManager m_delays;
    std::unique_ptr<GXMemPool> m_audioPool;  // kind 1: audio blocks
    std::unique_ptr<GXMemPool> m_videoPool;  // every other kind: video frames
};

// The plug-in factory: the first call makes the single Common, later calls return it.
KS_PLUGIN_EXPORT IBase* get_plugin_object();
