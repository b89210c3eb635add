#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QVariant>
#include <map>
#include <string>

#include "IBase.h"

class QObject;
struct GXMemNode;

// Process-wide services shared by every plug-in. Safe to call from any thread unless noted.
class ICommon : public IBase {
public:
    ~ICommon() override;

    // Global-variable registry; a null QVariant means "never set".
    virtual void setGlobalVar(const char* name, QVariant value) = 0;
    virtual QVariant globalVar(const char* name) = 0;

    virtual bool is_exe_running(const char* path) = 0;
    virtual bool check_single_exe(const char* name) = 0;

    // Delayed calls run on the thread whose event loop owns the receiver (the GUI thread).
    virtual void delayCall(int ms, QObject* receiver, const char* member) = 0;
    virtual void delayCall(int ms, QObject* receiver, const char* member, void (*tick)(void*),
                           void* data) = 0;

    // Screen geometry; need a QGuiApplication.
    virtual QRect screenRect() = 0;
    virtual QRect deskRect() = 0;
    virtual int screenNum() = 0;

    virtual std::string getAppLogPath() = 0;
    virtual std::string getAppPluginCommonPath() = 0;
    virtual std::string getAppPluginPath() = 0;
    virtual std::string getAppPluginTmpPath() = 0;
    virtual std::string getAppDataPath() = 0;
    virtual std::string getTempPath() = 0;

    virtual std::string getMacAddr() = 0;
    virtual std::string getComputerName() = 0;
    virtual std::string getUserName() = 0;
    virtual bool checkPortIsOk(int port) = 0;
    virtual QList<QMap<QString, QString>> geNetAdapterList() = 0;
    virtual std::map<int, std::string> getProcessMap() = 0;
    virtual bool adjustProcessTokenPrivilege() = 0;
    virtual bool is_xp() = 0;
    virtual bool is_win7() = 0;
    virtual bool is_win10() = 0;

    // Pool buffers: kind 1 = audio blocks, any other kind = video frames.
    virtual GXMemNode* gx_malloc(int len, int kind) = 0;
    virtual void gx_free(GXMemNode* node, int kind) = 0;

    virtual bool removeDir(const QString& path) = 0;
    virtual bool makeDirs(const QString& path) = 0;
    virtual bool moveDir(const QString& from, const QString& to, bool move) = 0;
    virtual bool deleteDir(const QString& path) = 0;

    // The returned texts are malloc'ed; the caller frees them.
    virtual char* MD5File(const char* path) = 0;
    virtual char* MD5String(char* text) = 0;
    virtual std::string Base64Encode(const char* text) = 0;
    virtual std::string Base64Decode(const char* text) = 0;
};
