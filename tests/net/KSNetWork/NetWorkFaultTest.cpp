// Faulty servers, no server, no server named: the client keeps running and publishes nothing.

#include <QCoreApplication>
#include <QTcpServer>
#include <QThread>

#include "ICommon.h"
#include "IConfig.h"
#include "NetWorkHarness.h"

namespace {

// Answers that would publish something if they were taken.
const QByteArray kNewer =
    "{\"version\":\"9.9.9\",\"updateTime\":\"t\",\"updateNote\":\"n\","
    "\"downloadPath\":\"d\"}";
// The barrageJs endpoint answers in base64, so the script answers here and below are encoded.
const QByteArray kPlugins = "[{\"id\":\"1\"}]";
const QByteArray kScript = QByteArray("{\"list\":[1]}").toBase64();

// Example: {"a":1} becomes {"pad":"ppp…","a":1}, because mid(1) drops the leading brace. The pad
// is 1200 * 1024 = 1,228,800 bytes.
QByteArray padded(const QByteArray& json) {
    // A member of 1.2 MB ahead of the rest: valid JSON, but larger than any answer may be.
    return "{\"pad\":\"" + QByteArray(1200 * 1024, 'p') + "\"," + json.mid(1);
}

}  // namespace

class NetWorkFaultTest : public NetWorkTest {
protected:
    // Sends the three requests that publish and waits until all have ended.
    void request_all(int round) {
        send("CHECK_VERSION");
        send("GET_PLUGIN_LIST");
        send("GET_DANMU_PLAT");
        ASSERT_TRUE(wait_finished("checkVersionInfo", round));
        ASSERT_TRUE(wait_finished("getPluginList", round));
        ASSERT_TRUE(wait_finished("getTanPinJs", round));
    }
    void expect_nothing_published() {
        for (int i = 0; i < kPublishedCount; ++i)
            EXPECT_TRUE(global(kPublishedNames[i]).isNull()) << kPublishedNames[i];
        EXPECT_FALSE(m_config->contains("Help/TanPinString"));
        // No message may have gone to the host either, such as a new-version reminder.
        EXPECT_TRUE(m_host.messages().isEmpty());
    }
};

TEST_F(NetWorkFaultTest, FaultyAnswersPublishNothingAndTheClientRunsOn) {
    struct Case {
        const char* name;
        const char* mode;
        QByteArray product;
        QByteArray plugins;
        QByteArray script;
    };
    // Brackets that all balance: valid JSON, but nested 5000 levels deep.
    QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    // Every case sets the same mode on all three endpoints. In "silent" mode no answer comes at
    // all, yet each request still has to end for request_all to pass.
    const Case cases[] = {
        {"status 500", "500", kNewer, kPlugins, kScript},
        {"malformed", "ok", kNewer.left(20), kPlugins.left(8),
         QByteArray("{\"list\":[1").toBase64()},
        {"oversized", "ok", padded(kNewer), "[" + padded("{\"id\":\"1\"}") + "]",
         padded("{\"list\":[1]}").toBase64()},
        {"nested too deep", "ok", deep, deep, deep.toBase64()},
        {"wrong shapes", "ok", "[\"9.9.9\"]", "{\"id\":\"1\"}", QByteArray("[1]").toBase64()},
        {"never answers", "silent", {}, {}, {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.answer_mode(QStringLiteral("getProductInfo"), QString::fromLatin1(c.mode),
                             c.product);
        m_server.answer_mode(QStringLiteral("getPlugin"), QString::fromLatin1(c.mode), c.plugins);
        m_server.answer_mode(QStringLiteral("barrageJs"), QString::fromLatin1(c.mode), c.script);
        // Incrementing before the call matches the running count of "finished" lines per request,
        // one per case.
        request_all(++round);
        expect_nothing_published();
    }

    // Still running: good answers are taken again.
    m_server.answer(QStringLiteral("getPlugin"), kPlugins);
    send("GET_PLUGIN_LIST");
    ASSERT_TRUE(wait_finished("getPluginList", round + 1));
    EXPECT_EQ(global("PLUGIN_LIST").toList().size(), 1);
}

// Members that are not texts where texts are expected do not bring the process down.
TEST_F(NetWorkFaultTest, NonTextMembersReadAsTextOrEmpty) {
    // Objects and arrays where texts are expected must read as empty. A number, null and a boolean
    // read as "1", empty and "true".
    m_server.answer(QStringLiteral("getPlugin"),
                    "[{\"id\":{\"x\":1},\"plugin_name\":[\"a\"],\"is_pay\":1,\"plugin_size\":null,"
                    "\"pay_amount\":true}]");
    m_server.answer(QStringLiteral("getProductInfo"), "{\"version\":{\"v\":\"9\"}}");
    send("GET_PLUGIN_LIST");
    send("CHECK_VERSION");
    ASSERT_TRUE(wait_finished("getPluginList"));
    ASSERT_TRUE(wait_finished("checkVersionInfo"));

    const QVariantMap plugin = global("PLUGIN_LIST").toList().value(0).toMap();
    EXPECT_EQ(plugin.value("id").toString(), QString());
    EXPECT_EQ(plugin.value("plugin_name").toString(), QString());
    EXPECT_EQ(plugin.value("is_pay").toString(), QStringLiteral("1"));
    EXPECT_EQ(plugin.value("plugin_size").toString(), QString());
    EXPECT_EQ(plugin.value("pay_amount").toString(), QStringLiteral("true"));
    // A version given as an object is not a text, so no new version is published.
    EXPECT_TRUE(global("NEW_VERSION").isNull());
}

TEST_F(NetWorkFaultTest, AnUnreachableServerEndsEveryRequestQuietly) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    // Listening and closing again yields a local port that nobody is listening on, so every
    // connection is refused.
    closed.close();
    point_at(address);

    send("REPORT_VERSION");
    // REPORT_VERSION is sent before request_all, which waits only for the three publishing
    // requests; its own end is awaited next.
    request_all(1);
    ASSERT_TRUE(wait_finished("reportVersionInfo"));
    expect_nothing_published();
}

// The address comes from "HOST_ADDR" (the environment, through the host), else from the
// configuration; anything but an http(s) address, or nothing, sends nothing at all.
TEST_F(NetWorkFaultTest, OnlyANamedWebServerIsAsked) {
    struct Case {
        QString global;
        QString configured;
        bool asked;
    };
    const QString server = m_server.base_url();
    // The cases are: nothing set, only the configuration set, the global beating a configured
    // address, a non-http scheme, and a bare host without a scheme. Only the second and third
    // reach the server.
    const Case cases[] = {
        {QString(), QString(), false},
        {QString(), server + QStringLiteral("/"), true},
        {server, QStringLiteral("http://127.0.0.1:1"), true},
        {QStringLiteral("file:///etc"), QString(), false},
        {QStringLiteral("127.0.0.1"), QString(), false},
    };
    // asked counts only the cases that send, so wait_finished targets the cumulative number of
    // finished lines.
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.global + QStringLiteral(" | ") + c.configured).toStdString());
        m_config->write("NetWork/hostAddr", c.configured);
        point_at(c.global);
        const int before = int(m_server.records().size());

        // recv_msg returns 1 even when the client then sends nothing.
        EXPECT_EQ(send("REPORT_VERSION"), 1);
        EXPECT_EQ(send("CHECK_VERSION"), 1);
        EXPECT_EQ(send("GET_PLUGIN_LIST"), 1);
        EXPECT_EQ(send("GET_DANMU_PLAT"), 1);

        if (c.asked) {
            ++asked;
            for (const char* what :
                 {"reportVersionInfo", "checkVersionInfo", "getPluginList", "getTanPinJs"})
                ASSERT_TRUE(wait_finished(what, asked));
            // Exactly the four requests of this case reached the server.
            EXPECT_EQ(m_server.records().size(), before + 4);
            EXPECT_TRUE(m_server.records().last().path.startsWith("/prod/Kestrova/"));
        } else {
            // Nothing was started, so nothing can arrive later; a moment of events makes sure.
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(25);
            }
            EXPECT_EQ(m_server.records().size(), before);
            EXPECT_GE(
                m_log.count(QStringLiteral("HOST_ADDR OR APP_NAME OR APP_VERSION is NOT SET !!!")),
                1);
        }
    }
    // The answers given in the asked cases must leave nothing published either.
    expect_nothing_published();
}
