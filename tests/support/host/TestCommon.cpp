/*
 * Forwards each call to the wrapped ICommon when there is one, else serves it from its own
 * mutex-guarded globals and pool. Video nodes are counted on both paths.
 */
#include "TestCommon.h"

void TestCommon::setGlobalVar(const char* name, QVariant value) {
    if (m_real) {
        m_real->setGlobalVar(name, value);
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_globals[QString::fromLatin1(name)] = value;
}

QVariant TestCommon::globalVar(const char* name) {
    if (m_real)
        return m_real->globalVar(name);
    std::lock_guard<std::mutex> lock(m_lock);
    return m_globals.value(QString::fromLatin1(name));
}

GXMemNode* TestCommon::gx_malloc(int len, int kind) {
    // With setEmpty(true) no node is taken, and the counts stay unchanged.
    if (m_empty.load())
        return nullptr;
    GXMemNode* node = m_real ? m_real->gx_malloc(len, kind) : m_pool.gx_malloc(len);
    // Only a non-null node of a kind other than 1 is counted. gx_free skips the same kind, which
    // keeps outstanding() balanced.
    if (node && kind != 1)
        ++m_taken;
    return node;
}

void TestCommon::gx_free(GXMemNode* node, int kind) {
    if (!node)
        return;
    if (kind != 1)
        ++m_givenBack;
    if (m_real)
        m_real->gx_free(node, kind);
    else
        node->pool->gx_free(node);
}
