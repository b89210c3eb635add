#pragma once

#include <QMap>
#include <QString>
#include <atomic>
#include <mutex>

#include "MemBlock/GXMemPool.h"
#include "StubCommon.h"

// Common services for the video tests. Over a real ICommon (the loaded TZCommon) it forwards
// everything; alone it keeps its own global variables and video pool. Either way it counts the
// video nodes handed out and given back, so a test sees every frame come home.
// Safe from any thread.
class TestCommon : public StubCommon {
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

    QRect screenRect() override { return m_real ? m_real->screenRect() : QRect(); }
    QRect deskRect() override { return m_real ? m_real->deskRect() : QRect(); }
    bool checkPortIsOk(int) override { return true; }

private:
    ICommon* const m_real;
    std::mutex m_lock;
    QMap<QString, QVariant> m_globals;  // guarded by m_lock
    GXMemPool m_pool;
    std::atomic<int> m_taken{0};
    std::atomic<int> m_givenBack{0};
    std::atomic<bool> m_empty{false};
};
