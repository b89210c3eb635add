#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include "IBase.h"
#include "ILog.h"
#include "VendorServer.h"

class ICommon;
class IConfig;
class IHttpManager;

// Collects log lines as "LEVEL text". Safe from any thread.
class LineLog : public ILog {
public:
    void init() override {}
    void setLog(bool) override {}
    bool isLogOn() override { return true; }
    std::string setFilePath(const char*) override { return {}; }
    void setTempPathFile(const char*) override {}
    void setId(const char*) override {}
    int log(const char* text) override;
    int log_f(const char* fmt, ...) override;
    int log_l(const char* level, const char* file, const char* function, int line, const char* fmt,
              ...) override;

    QStringList lines() const;
    int count(const QString& part) const;

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Stands in for the host's main object: hands out the HTTP manager and records what is sent.
// Safe from any thread.
class RecordingHost : public IBase {
public:
    void init() override {}
    int send_msg(const char* target, const char* msg, void* payload) override;
    IHttpManager* get_http_manager() override { return m_http; }

    QStringList sent() const;

    IHttpManager* m_http = nullptr;

private:
    mutable QMutex m_mutex;
    QStringList m_sent;
};

// The plug-ins of the process (each is a singleton), a fresh configuration file and a fresh
// vendor server per test, and the client initialised against that server.
class NetWorkTest : public ::testing::Test {
protected:
    static constexpr const char* kVersion = "3.5.6";

    void SetUp() override;
    void TearDown() override;

    // Sets "HOST_ADDR" and initialises the client again.
    void point_at(const QString& hostAddr);
    int send(const char* msg, void* payload = nullptr);
    // Waits until the log holds `count` lines "<what> finished".
    bool wait_finished(const char* what, int count = 1);
    QVariant global(const char* name) const;

    QTemporaryDir m_dir;
    VendorServer m_server;
    LineLog m_log;
    RecordingHost m_host;
    IBase* m_network = nullptr;
    ICommon* m_common = nullptr;
    IConfig* m_config = nullptr;
};

// The names the client may publish.
extern const char* const kPublishedNames[];
extern const int kPublishedCount;
