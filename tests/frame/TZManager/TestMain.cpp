/*
 * Journals each message the test main object receives, with its payload described, then leaves the
 * handling to TZMain.
 */
#include "TestMain.h"

#include "Journal.h"
#include "Recorder.h"

int TestMain::recv_msg(const char* msg, void* payload) {
    Journal::record(
        QStringLiteral("host/TZMain"),
        QStringLiteral("recv %1 %2").arg(QString::fromUtf8(msg), Recorder::describe(msg, payload)));
    return TZMain::recv_msg(msg, payload);
}
