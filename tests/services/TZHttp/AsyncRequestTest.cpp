// Asynchronous GET, POST and download: queued slot calls and the reclaiming of request objects.

#include <QCoreApplication>
#include <QSemaphore>

#include "HttpTestSupport.h"

namespace {

// A receiver on a thread of its own, as a plug-in object living elsewhere than the caller.
class ReceiverThread {
public:
    // The thread starts before the receiver moves to it, so queued slot calls find a running event
    // loop there.
    ReceiverThread() {
        m_thread.start();
        m_receiver.moveToThread(&m_thread);
    }
    // quit and wait run before the members are destroyed, so the thread has stopped by the time
    // m_receiver, declared last, goes first.
    ~ReceiverThread() {
        m_thread.quit();
        m_thread.wait();
    }
    ReplyReceiver* receiver() { return &m_receiver; }
    QThread* thread() { return &m_thread; }

private:
    QThread m_thread;
    ReplyReceiver m_receiver;
};

}  // namespace

// The finished slot and every progress slot must run on the receiver's thread, and the last
// progress step reports 300000 received out of 300000.
TEST_F(HttpTest, DownloadReportsProgressAndFinishOnTheReceiversThread) {
    m_server.answer_size(QStringLiteral("pack.zip"), 300000);
    ReceiverThread other;

    m_manager.downLoad(url("/plugins/pack.zip").constData(), other.receiver(),
                       "slot_download_finished", "slot_progress");

    ASSERT_TRUE(waitUntil([&] { return other.receiver()->finished().size() == 1; }));
    const ReplyReceiver::Finished done = other.receiver()->finished().first();
    EXPECT_EQ(done.thread, other.thread());
    EXPECT_EQ(done.error, QNetworkReply::NoError);
    EXPECT_EQ(done.body, QByteArray(300000, 'x'));
    const QList<ReplyReceiver::Progress> steps = other.receiver()->progress();
    ASSERT_FALSE(steps.isEmpty());
    for (const ReplyReceiver::Progress& step : steps)
        EXPECT_EQ(step.thread, other.thread());
    EXPECT_EQ(steps.last().received, 300000);
    EXPECT_EQ(steps.last().total, 300000);
}

// do_get appends the query right after the URL, whose own "?" separates them. do_post sends the
// form as the body, with Content-Length 12, the length of "mac=1&time=2".
TEST_F(HttpTest, AsyncGetAppendsItsQueryAndAsyncPostSendsTheForm) {
    ReplyReceiver receiver;
    m_manager.do_get(url("/prod/K/getVersionDiff?").constData(), "version=3.5.6", &receiver,
                     "slot_download_finished");
    ASSERT_TRUE(waitUntil([&] { return receiver.finished().size() == 1; }));
    m_manager.do_post(url("/prod/K/getPlugin?").constData(), "mac=1&time=2", &receiver,
                      "slot_download_finished");
    ASSERT_TRUE(waitUntil([&] { return receiver.finished().size() == 2; }));

    const QList<ServerRecord> seen = m_server.records();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/prod/K/getVersionDiff?version=3.5.6");
    EXPECT_EQ(seen[1].method, "POST");
    // The POST path keeps its trailing "?" and carries no query.
    EXPECT_EQ(seen[1].path, "/prod/K/getPlugin?");
    EXPECT_EQ(seen[1].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].contentLength, "12");
    EXPECT_EQ(seen[1].body, "mac=1&time=2");
    for (const ReplyReceiver::Finished& f : receiver.finished())
        EXPECT_EQ(f.body, "{}");
}

// A finished download's reply stays alive, and counted as live, until the next request is made.
TEST_F(HttpTest, AFinishedDownloadIsReclaimedByTheNextRequestNotBefore) {
    m_server.answer_size(QStringLiteral("a.zip"), 40000);
    ReplyReceiver receiver;

    m_manager.downLoad(url("/a.zip").constData(), &receiver, "slot_download_finished", "");
    ASSERT_TRUE(waitUntil([&] { return receiver.finished().size() == 1; }));
    // One pass of the event loop runs first, so the reply is checked after pending events have
    // been handled.
    QCoreApplication::processEvents();
    const QPointer<QNetworkReply> first = receiver.finished().first().reply;
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(m_manager.live_requests(), 1);

    m_manager.downLoad(url("/a.zip").constData(), &receiver, "slot_download_finished", "");
    // The QPointer clears when the reply object is destroyed. It is already null when the second
    // downLoad returns, so the reclaim happens inside that call.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(m_manager.live_requests(), 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.finished().size() == 2; }));
}

// The reply has finished but the receiver's thread has not run the finished slot yet: a new
// request must not take the reply away from it.
TEST_F(HttpTest, AReplyOutlivesNewRequestsUntilItsFinishedSlotHasRun) {
    m_server.answer_size(QStringLiteral("b.zip"), 60000);
    ReceiverThread other;
    QSemaphore gate;
    // The queued lambda blocks the receiver's thread on the semaphore, so its finished slot cannot
    // run until release().
    QMetaObject::invokeMethod(
        other.receiver(), [&gate] { gate.acquire(); }, Qt::QueuedConnection);

    m_manager.downLoad(url("/b.zip").constData(), other.receiver(), "slot_download_finished", "");
    // The manager has seen one reply finish, but its slot has not run. The second request must
    // therefore leave it alive, making two live requests.
    ASSERT_TRUE(waitUntil([&] { return m_manager.finished_requests() == 1; }));
    m_manager.downLoad(url("/b.zip").constData(), other.receiver(), "slot_download_finished", "");
    EXPECT_EQ(m_manager.live_requests(), 2);

    gate.release();
    ASSERT_TRUE(waitUntil([&] { return other.receiver()->finished().size() == 2; }));
    for (const ReplyReceiver::Finished& f : other.receiver()->finished())
        EXPECT_EQ(f.body, QByteArray(60000, 'x'));

    // Both slots have run: the next request reclaims both objects.
    QNetworkReply* reply = m_manager.do_get_block(url("/other").constData(), "");
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    // Both slots have run, so this blocking call reclaims both; only its own reply remains.
    EXPECT_EQ(m_manager.live_requests(), 1);
}

// The server never answers. The 1000 ms idle time-out still makes the finished slot run, carrying
// an error.
TEST_F(HttpTest, AnAsyncRequestToASilentServerFinishesWithAnError) {
    HttpLimits limits;
    limits.idleTimeoutMs = 1000;
    m_manager.set_limits(limits);
    m_server.answer_mode(QStringLiteral("silent"), QStringLiteral("silent"));
    ReplyReceiver receiver;

    m_manager.do_get(url("/silent").constData(), "", &receiver, "slot_download_finished");

    ASSERT_TRUE(waitUntil([&] { return receiver.finished().size() == 1; }));
    EXPECT_NE(receiver.finished().first().error, QNetworkReply::NoError);
}
