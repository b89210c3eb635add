// What the client publishes from the server's answers.

#include <QVariantList>
#include <QVariantMap>

#include "ICommon.h"
#include "IConfig.h"
#include "NetWorkHarness.h"

namespace {

// Builds a product answer in which only the version varies between cases.
QByteArray productInfo(const char* version) {
    return QByteArray("{\"version\":\"") + version +
           "\",\"updateTime\":\"2024-05-01\",\"updateNote\":\"修复\",\"downloadPath\":"
           "\"http://example.invalid/k.zip\"}";
}

}  // namespace

// The application is 3.5.6; versions compare as plain text.
TEST_F(NetWorkTest, VersionCheckPublishesAndRemindsPerVersionAndRemindFlag) {
    struct Case {
        const char* server;
        const char* remindOff;  // "UPDATEWIDGET/cb_remind", null when not stored
        bool newer;
        bool remind;
    };
    const Case cases[] = {
        {"3.5.7", nullptr, true, true},    {"3.5.6", nullptr, false, false},
        {"3.10.0", nullptr, false, false}, {"3.9.0", nullptr, true, true},
        {"3.5.6.1", nullptr, true, true},  {"3.4.9", nullptr, false, false},
        {"3.5.7", "true", true, false},    {"3.5.7", "false", true, true},
    };
    const QByteArray diff = "{\"diff\":\"新功能\"}";
    // The diff answer is set once and serves every newer case.
    m_server.answer(QStringLiteral("getVersionDiff"), diff);
    int checks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " remindOff=" + (c.remindOff ? c.remindOff : "-"));
        // Clearing first keeps a not-newer case from seeing values an earlier case published.
        for (int i = 0; i < kPublishedCount; ++i)
            m_common->setGlobalVar(kPublishedNames[i], QVariant());
        if (c.remindOff != nullptr)
            m_config->write("UPDATEWIDGET/cb_remind", QString::fromLatin1(c.remindOff));
        const int sentBefore = int(m_host.messages().size());
        // Messages and server records accumulate across cases, so only what this case adds is
        // compared.
        const int diffsBefore = int(m_server.records_for("getVersionDiff").size());
        m_server.answer(QStringLiteral("getProductInfo"), productInfo(c.server));

        send("CHECK_VERSION");
        ASSERT_TRUE(wait_finished("checkVersionInfo", ++checks));

        const QList<ServerRecord> diffs = m_server.records_for("getVersionDiff");
        if (c.newer) {
            EXPECT_EQ(global("NEW_VERSION").toString(), QString::fromLatin1(c.server));
            EXPECT_EQ(global("UPDATE_TIME").toString(), QStringLiteral("2024-05-01"));
            EXPECT_EQ(global("UPDATE_NOTE").toString(), QStringLiteral("修复"));
            EXPECT_EQ(global("DOWNLOAD_URL").toString(),
                      QStringLiteral("http://example.invalid/k.zip"));
            EXPECT_EQ(global("UPDATE_DIFF").toString(), QString::fromUtf8(diff));
            ASSERT_EQ(diffs.size(), diffsBefore + 1);
            // The diff request carries the application's own version in the query and has no body.
            EXPECT_EQ(diffs.last().path, "/prod/Kestrova/getVersionDiff?version=3.5.6");
            EXPECT_TRUE(diffs.last().body.isEmpty());
        } else {
            for (int i = 0; i < kPublishedCount; ++i)
                EXPECT_TRUE(global(kPublishedNames[i]).isNull()) << kPublishedNames[i];
            EXPECT_EQ(diffs.size(), diffsBefore);
        }
        const QStringList sent = m_host.messages().mid(sentBefore);
        // A reminding case sends exactly one message to the host; every other case sends none.
        EXPECT_EQ(sent, c.remind ? QStringList{QStringLiteral("TZMain FIND_NEW_VERSION")}
                                 : QStringList());
    }
}

TEST_F(NetWorkTest, PluginListPublishesOneMapPerPluginInOrder) {
    // This answer holds a comment, an unknown key and an element that is not an object. The checks
    // require the client to read past the comment and to keep only the two objects.
    m_server.answer(QStringLiteral("getPlugin"),
                    "[{\"id\":\"7\",\"product_name\":\"Kestrova\",\"plugin_name\":\"弹幕\","
                    "\"plugin_version\":\"1.2\",\"download_url\":\"http://x/p.zip\","
                    "\"plugin_detail\":\"d\",\"is_pay\":\"0\",\"pay_amount\":\"0.00\","
                    "\"create_time\":\"2024\",\"plugin_size\":\"1024\",\"extra\":\"e\"},"
                    " /* a comment */ {\"id\":\"8\"}, \"not a plugin\"]");
    send("GET_PLUGIN_LIST");
    ASSERT_TRUE(wait_finished("getPluginList"));

    const QVariantList list = global("PLUGIN_LIST").toList();
    ASSERT_EQ(list.size(), 2);
    const QVariantMap first = list[0].toMap();
    const QVariantMap expected{{"id", "7"},
                               {"product_name", "Kestrova"},
                               {"plugin_name", "弹幕"},
                               {"plugin_version", "1.2"},
                               {"download_url", "http://x/p.zip"},
                               {"plugin_detail", "d"},
                               {"is_pay", "0"},
                               {"pay_amount", "0.00"},
                               {"create_time", "2024"},
                               {"plugin_size", "1024"}};
    // Exactly the ten known keys are kept; "extra" is dropped.
    EXPECT_EQ(first, expected);
    const QVariantMap second = list[1].toMap();
    // A plugin missing keys still gets all ten, with the missing ones empty.
    EXPECT_EQ(second.keys(), expected.keys());
    EXPECT_EQ(second.value("id").toString(), QStringLiteral("8"));
    EXPECT_EQ(second.value("plugin_name").toString(), QString());
}

TEST_F(NetWorkTest, AnEmptyPluginArrayPublishesAnEmptyList) {
    m_server.answer(QStringLiteral("getPlugin"), "[]");
    send("GET_PLUGIN_LIST");
    ASSERT_TRUE(wait_finished("getPluginList"));
    // An empty array still publishes: a list that is not null but empty, unlike the fault cases,
    // which leave the name null.
    EXPECT_FALSE(global("PLUGIN_LIST").isNull());
    EXPECT_TRUE(global("PLUGIN_LIST").toList().isEmpty());
}

TEST_F(NetWorkTest, ScriptWithEntriesIsPublishedDecodedAndStoredAsReceived) {
    const QByteArray script = "{\"updateTime\":\"1700000500\",\"list\":[{\"plat\":\"a\"}]}";
    m_server.answer(QStringLiteral("barrageJs"), script.toBase64());
    send("GET_DANMU_PLAT");
    ASSERT_TRUE(wait_finished("getTanPinJs"));
    // The decoded text is published, while the configuration keeps the base64 exactly as received.
    EXPECT_EQ(global("TanPinString").toString(), QString::fromUtf8(script));
    EXPECT_EQ(m_config->read("Help/TanPinString").toString(),
              QString::fromLatin1(script.toBase64()));
}

// Stored data with a usable "updateTime" is published before the request and dates it; an
// answer with an empty list, or a failed request, changes nothing.
TEST_F(NetWorkTest, StoredScriptIsPublishedAndDatesTheRequest) {
    const QByteArray stored = "{\"updateTime\":\"1700000000\",\"list\":[1]}";
    const QString storedText = QString::fromLatin1(stored.toBase64());
    struct Case {
        const char* mode;
        QByteArray answer;
    };
    // One case is an answer whose list is empty; the other is a 500 answer. In both, the stored
    // data must stay published and stored unchanged.
    const Case cases[] = {{"ok", QByteArray("{\"list\":[]}").toBase64()}, {"500", stored}};
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_common->setGlobalVar("TanPinString", QVariant());
        m_config->write("Help/TanPinString", storedText);
        m_server.answer_mode(QStringLiteral("barrageJs"), QString::fromLatin1(c.mode), c.answer);

        send("GET_DANMU_PLAT");
        ASSERT_TRUE(wait_finished("getTanPinJs", ++runs));

        const ServerRecord r = m_server.records_for("barrageJs").last();
        // The request is dated with the stored updateTime rather than with the current time.
        EXPECT_TRUE(r.body.contains("&time=1700000000&sign=")) << r.body.constData();
        EXPECT_EQ(global("TanPinString").toString(), QString::fromUtf8(stored));
        EXPECT_EQ(m_config->read("Help/TanPinString").toString(), storedText);
    }
}

TEST_F(NetWorkTest, StoredScriptWithoutAUsableTimeDatesTheRequestZero) {
    // Unusable stored data: updateTime with non-digits, updateTime as a number, not JSON, and not
    // base64. Each dates the request 0.
    const QByteArray storedCases[] = {
        QByteArray("{\"updateTime\":\"12ab\",\"list\":[1]}").toBase64(),
        QByteArray("{\"updateTime\":1700000000}").toBase64(),
        QByteArray("not json").toBase64(),
        "@@not base64@@",
    };
    int runs = 0;
    for (const QByteArray& stored : storedCases) {
        SCOPED_TRACE(stored.constData());
        m_config->write("Help/TanPinString", QString::fromLatin1(stored));
        send("GET_DANMU_PLAT");
        ASSERT_TRUE(wait_finished("getTanPinJs", ++runs));
        EXPECT_TRUE(m_server.records_for("barrageJs").last().body.contains("&time=0&sign="));
        // Stored data without a usable time is not published.
        EXPECT_TRUE(global("TanPinString").isNull());
    }
}
