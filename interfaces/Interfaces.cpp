// Out-of-line members of the shared interfaces. Defining each class's first virtual member here
// makes this library the one place that emits their vtables and type information, so a
// dynamic_cast between plug-ins loaded from different libraries compares the same type_info.

#include <ctime>

#include "IBase.h"
#include "ICaptureBase.h"
#include "ICommon.h"
#include "IConfig.h"
#include "IHttpManager.h"
#include "IItem.h"
#include "ILog.h"
#include "IPlugin.h"
#include "ISkinManager.h"

IBase::IBase() : m_host(nullptr), m_log(nullptr), m_config(nullptr), m_common(nullptr) {}
IBase::~IBase() = default;

int IBase::send_msg(const char* target, const char* msg, void* payload) {
    // Nothing to route through before the host has filled m_host (e.g. from a constructor).
    if (!m_host || m_host == this) return 0;
    return m_host->send_msg(target, msg, payload);
}

int IBase::recv_msg(const char*, void*) { return 0; }
IHttpManager* IBase::get_http_manager() { return nullptr; }
QWidget* IBase::get_widget() { return nullptr; }

ICaptureBase::ICaptureBase()
    : m_dataCallback(nullptr), m_callbackContext(nullptr), m_audio(nullptr), m_video(nullptr) {}
ICaptureBase::~ICaptureBase() = default;
void ICaptureBase::init() {}
bool ICaptureBase::capture_init() { return false; }
void ICaptureBase::attach_item(IItem*) {}
void ICaptureBase::attach_audio(ICaptureBase* audio) { m_audio = audio; }
void ICaptureBase::attach_video(ICaptureBase* video) { m_video = video; }

namespace {
thread_local std::int64_t t_dataTimeNs = 0;
}  // namespace

void ICaptureBase::setDataTime(std::int64_t ns) {
    t_dataTimeNs = ns;
}
std::int64_t ICaptureBase::dataTime() {
    return t_dataTimeNs;
}

std::int64_t ICaptureBase::monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

IItem::~IItem() = default;
void IItem::grab_image() {}
bool IItem::isBackItem() { return false; }
void IItem::setSelectAble(bool) {}

IPlugin::~IPlugin() = default;
IConfig::~IConfig() = default;
ILog::~ILog() = default;
ILogManager::~ILogManager() = default;
ICommon::~ICommon() = default;
IHttpManager::~IHttpManager() = default;
ISkin::~ISkin() = default;
ISkinManager::~ISkinManager() = default;
