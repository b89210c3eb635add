#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QStringList>
#include <QVariant>
#include <mutex>

#include "BusHost.h"
#include "Encode.h"
#include "TestCommon.h"
#include "TestLog.h"

// A fresh Encode object wired to a recording bus, stand-alone common services (global
// variables and a pool) and an in-memory log, with the settings a 1280 x 720 file recording
// publishes. The payloads of "REPORT_VERSION", "UPDATE_STATE" and "UPDATE_ENCODE" are kept
// as texts.
// Test thread only, except what the bus and the services record from other threads.
class EncodeFixture : public ::testing::Test {
protected:
    static const QRect kRect;

    EncodeFixture();

    void publishFileSettings(const QString& dir);
    void publishLiveSettings(const QString& url, const QString& key);
    void set(const char* name, const QVariant& value) { m_common.setGlobalVar(name, value); }
    void unset(const char* name) { m_common.setGlobalVar(name, QVariant()); }

    QStringList errors() const;
    QStringList reports() const;
    QStringList states() const;
    QStringList progressTexts() const;

    BusHost m_bus;
    TestCommon m_common;
    TestLog m_log;
    Encode m_encode;

private:
    mutable std::mutex m_lock;
    QStringList m_reports;   // guarded by m_lock
    QStringList m_states;    // guarded by m_lock
    QStringList m_progress;  // guarded by m_lock
};
