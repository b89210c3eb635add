#include "TestMain.h"

#include "Journal.h"
#include "Recorder.h"

int TestMain::recv_msg(const char* msg, void* payload) {
    Journal::record(
        QStringLiteral("host/TZMain"),
        QStringLiteral("recv %1 %2").arg(QString::fromUtf8(msg), Recorder::describe(msg, payload)));
    // The manager's own tests run without a window; the main object needs one to act.
    if (!m_mainWindow)
        return 1;
    return TZMain::recv_msg(msg, payload);
}
