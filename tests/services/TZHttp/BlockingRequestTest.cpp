// Blocking GET, POST and download against a real server.

#include <QElapsedTimer>
#include <QTcpServer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "HttpTestSupport.h"

// The form holds UTF-8 Chinese text, a space and a "+". The server must receive exactly these
// bytes, with Content-Length equal to their count.
TEST_F(HttpTest, BlockingPostSendsTheFormExactlyAndReturnsTheWholeReply) {
    m_server.answer_size(QStringLiteral("useReport"), 200000);
    const QByteArray body = QStringLiteral("mac=0a:1b&content=本地录制&note=a b+c").toUtf8();

    QNetworkReply* reply =
        m_manager.do_post_block(url("/prod/Kestrova/useReport").constData(), body.constData());

    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    // The returned reply is already finished and holds the whole 200000-byte answer.
    EXPECT_EQ(reply->readAll().size(), 200000);
    const QList<ServerRecord> seen = m_server.records();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/prod/Kestrova/useReport");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].contentLength, QByteArray::number(body.size()));
    EXPECT_EQ(seen[0].body, body);
}

// The query is appended verbatim with no separator: "/prod/K/plain" plus "tail" gives
// "/prod/K/plaintail". An empty or null query adds nothing.
TEST_F(HttpTest, BlockingGetRequestsUrlFollowedDirectlyByQuery) {
    struct Case {
        const char* path;
        const char* query;
        QByteArray expected;
    };
    const Case cases[] = {
        {"/prod/K/getVersionDiff?", "version=3.5.6&x=1",
         "/prod/K/getVersionDiff?version=3.5.6&x=1"},
        {"/prod/K/list", "", "/prod/K/list"},
        {"/prod/K/list", nullptr, "/prod/K/list"},
        {"/prod/K/plain", "tail", "/prod/K/plaintail"},
        {"/prod/K/q", "?a=1", "/prod/K/q?a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.constData());
        // Counting first lets each case check exactly one new request.
        const int before = int(m_server.records().size());
        QNetworkReply* reply = m_manager.do_get_block(url(c.path).constData(), c.query);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        const QList<ServerRecord> seen = m_server.records();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.last().method, "GET");
        EXPECT_EQ(seen.last().path, c.expected);
        EXPECT_TRUE(seen.last().body.isEmpty());
    }
}

// The blocking downLoad returns a heap QByteArray that the caller owns; the unique_ptr deletes it.
TEST_F(HttpTest, BlockingDownloadHandsTheCallerTheWholeBody) {
    m_server.answer_size(QStringLiteral("archive.zip"), 150000);
    std::unique_ptr<QByteArray> bytes(m_manager.downLoad(url("/plugins/archive.zip").constData()));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, QByteArray(150000, 'x'));
}

// Several worker threads call at once, as the server API client does. Each reply must stay
// readable while the other threads make and reclaim requests, and a thread that ends takes its
// last request object with it.
TEST_F(HttpTest, WorkerThreadsEachReadTheirOwnRepliesAndLeaveNothingBehind) {
    // Four threads each POST ten times to their own path "w<t>" and expect "answer-<t>" back.
    constexpr int kThreads = 4;
    constexpr int kRounds = 10;
    for (int t = 0; t < kThreads; ++t)
        m_server.answer(QStringLiteral("w%1").arg(t), QStringLiteral("answer-%1").arg(t).toUtf8());

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &wrong] {
            const QByteArray target = url("/w") + QByteArray::number(t);
            const QByteArray expected = "answer-" + QByteArray::number(t);
            for (int round = 0; round < kRounds; ++round) {
                const QByteArray body = "round=" + QByteArray::number(round);
                QNetworkReply* reply =
                    m_manager.do_post_block(target.constData(), body.constData());
                // Give the other threads time to reclaim whatever they may.
                QThread::msleep(2);
                // The reply is read only after the pause, so the check covers replies that other
                // threads' calls had the chance to reclaim.
                if (reply == nullptr || reply->error() != QNetworkReply::NoError ||
                    reply->readAll() != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(wrong.load(), 0);
    // One server request per round per thread: 4 × 10 = 40.
    EXPECT_EQ(m_server.records().size(), kThreads * kRounds);
    // Once all the threads have ended, no request object remains.
    EXPECT_EQ(m_manager.live_requests(), 0);
}

// Every blocking call ends: a server that never answers, one that trickles, an answer too large
// to hold, and no server at all.
TEST_F(HttpTest, BlockingCallsEndWithAnErrorWithinTheirBounds) {
    // The limits are a 1 s idle time-out, a 3 s overall deadline and a 1000-byte ceiling. The
    // silent, dripping, 100000-byte and refused targets each run into one of these bounds.
    HttpLimits limits;
    limits.idleTimeoutMs = 1000;
    limits.blockingDeadlineMs = 3000;
    limits.maxBlockingBytes = 1000;
    m_manager.set_limits(limits);
    m_server.answer_mode(QStringLiteral("silent"), QStringLiteral("silent"));
    m_server.answer_mode(QStringLiteral("drip"), QStringLiteral("drip"));
    m_server.answer_size(QStringLiteral("huge"), 100000);
    // Listening and then closing yields a loopback port where nothing listens.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray refused = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/x";
    closed.close();

    const QByteArray targets[] = {url("/silent"), url("/drip"), url("/huge"), refused};
    for (const QByteArray& target : targets) {
        SCOPED_TRACE(target.constData());
        for (bool post : {false, true}) {
            QElapsedTimer clock;
            clock.start();
            QNetworkReply* reply = post ? m_manager.do_post_block(target.constData(), "a=1")
                                        : m_manager.do_get_block(target.constData(), "");
            ASSERT_NE(reply, nullptr);
            EXPECT_TRUE(reply->isFinished());
            EXPECT_NE(reply->error(), QNetworkReply::NoError);
            // The 30 s bound leaves wide room over the 3 s deadline and fails only on a real hang.
            EXPECT_LT(clock.elapsed(), 30000);  // does not hang
        }
    }
}
