#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BusHost.h"
#include "TestLog.h"
#include "VendorServer.h"

class ICommon;
class IConfig;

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
    TestLog m_log;
    BusHost m_host;  // hands out the HTTP manager, as the host's main object does
    IBase* m_network = nullptr;
    ICommon* m_common = nullptr;
    IConfig* m_config = nullptr;
};

// The names the client may publish.
extern const char* const kPublishedNames[];
extern const int kPublishedCount;
