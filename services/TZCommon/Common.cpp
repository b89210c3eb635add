/*
 * Implements the ICommon calls mostly by forwarding to small helpers for processes, screens,
 * network, host, directories and hashing; shared state lives in the members. Folder paths come
 * from m_folders, which reads APP_NAME from the same registry that setGlobalVar fills. A host that
 * publishes APP_NAME before asking for a path therefore gets the named folder at once.
 */
#include "Common.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "Base64.h"
#include "DelayedMember.h"
#include "DirTools.h"
#include "HostInfo.h"
#include "Md5.h"
#include "MemBlock/GXMemPool.h"
#include "NetworkInfo.h"
#include "ProcessInfo.h"
#include "ScreenInfo.h"

namespace {
constexpr int kAudioKind = 1;
}

IBase* Common::m_inst = nullptr;

// Both pools are made here, so poolFor never yields null.
Common::Common()
    : m_folders(m_globals),
      m_audioPool(std::make_unique<GXMemPool>()),
      m_videoPool(std::make_unique<GXMemPool>()) {}

Common::~Common() = default;

void Common::init() {}

void Common::setGlobalVar(const char* name, QVariant value) {
    m_globals.set(name, value);
}

QVariant Common::globalVar(const char* name) {
    return m_globals.get(name);
}

bool Common::is_exe_running(const char* path) {
    return ProcessInfo::isExeRunning(path);
}

// getAppDataPath creates the data folder when it is missing, so the fallback folder exists before
// acquire uses it.
bool Common::check_single_exe(const char* name) {
    // The per-user runtime folder is the place for locks; the data folder when there is none.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QString::fromStdString(getAppDataPath());
    }
    return m_instanceLocks.acquire(folder, name);
}

// Goes through DelayedMember without a pooled timer. A null receiver or an empty member name does
// nothing, and a negative delay counts as zero.
void Common::delayCall(int ms, QObject* receiver, const char* member) {
    DelayedMember::callLater(ms, receiver, member);
}

// Borrows a timer from m_delays; the timer runs on the main thread and calls tick(data) every
// second until ms is used up.
void Common::delayCall(int ms, QObject* receiver, const char* member, void (*tick)(void*),
                       void* data) {
    m_delays.start(ms, receiver, member, tick, data);
}

QRect Common::screenRect() {
    return ScreenInfo::primaryGeometry();
}

QRect Common::deskRect() {
    return ScreenInfo::primaryAvailableGeometry();
}

int Common::screenNum() {
    return ScreenInfo::screenCount();
}

std::string Common::getAppLogPath() {
    return m_folders.logPath();
}

std::string Common::getAppPluginCommonPath() {
    return m_folders.pluginCommonPath();
}

std::string Common::getAppPluginPath() {
    return m_folders.pluginPath();
}

std::string Common::getAppPluginTmpPath() {
    return m_folders.pluginTmpPath();
}

std::string Common::getAppDataPath() {
    return m_folders.dataPath();
}

std::string Common::getTempPath() {
    return QDir::tempPath().toStdString();
}

std::string Common::getMacAddr() {
    return NetworkInfo::macAddress();
}

std::string Common::getComputerName() {
    return HostInfo::computerName();
}

std::string Common::getUserName() {
    return HostInfo::userName();
}

bool Common::checkPortIsOk(int port) {
    return NetworkInfo::portIsFree(port);
}

QList<QMap<QString, QString>> Common::geNetAdapterList() {
    return NetworkInfo::adapterList();
}

std::map<int, std::string> Common::getProcessMap() {
    return ProcessInfo::processMap();
}

bool Common::adjustProcessTokenPrivilege() {
    return ProcessInfo::canDebugOtherProcesses();
}

// No Windows version is ever current here.
bool Common::is_xp() {
    return false;
}

bool Common::is_win7() {
    return false;
}

bool Common::is_win10() {
    return false;
}

// Example: kind 1 gives the audio pool; 0, 2 or any other value gives the video pool.
GXMemPool* Common::poolFor(int kind) const {
    return kind == kAudioKind ? m_audioPool.get() : m_videoPool.get();
}

GXMemNode* Common::gx_malloc(int len, int kind) {
    return poolFor(kind)->gx_malloc(len);
}

// A null node is ignored. A node passed with kind 0 still goes back to the audio pool when
// node->pool names that pool; only a node without a pool falls back on kind.
void Common::gx_free(GXMemNode* node, int kind) {
    if (node == nullptr) {
        return;
    }
    // A node knows its pool; trusting that over the kind keeps a caller's wrong kind from
    // moving buffers into the other pool.
    GXMemPool* owner = node->pool != nullptr ? node->pool : poolFor(kind);
    owner->gx_free(node);
}

bool Common::removeDir(const QString& path) {
    return DirTools::removeDir(path);
}

bool Common::makeDirs(const QString& path) {
    return DirTools::makeDirs(path);
}

bool Common::moveDir(const QString& from, const QString& to, bool move) {
    return DirTools::moveDir(from, to, move);
}

bool Common::deleteDir(const QString& path) {
    return DirTools::deleteDir(path);
}

char* Common::MD5File(const char* path) {
    return ::MD5File(path);
}

char* Common::MD5String(char* text) {
    return ::MD5String(text);
}

std::string Common::Base64Encode(const char* text) {
    return Base64::encode(text);
}

std::string Common::Base64Decode(const char* text) {
    return Base64::decode(text);
}

// std::call_once makes concurrent first calls wait for one construction, so a second Common is
// never made.
IBase* get_plugin_object() {
    static std::once_flag created;
    std::call_once(created, []() { Common::m_inst = new Common(); });
    return Common::m_inst;
}
