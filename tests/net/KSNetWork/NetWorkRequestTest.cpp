// What the vendor server receives: paths, field order, content type and length, signatures.

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include "ICommon.h"
#include "NetWorkHarness.h"

namespace {

// Appended to the signed fields before hashing, to check the signature.
const QByteArray kSalt = "pq7rvx-mz%!*+[";

QByteArray text(const std::string& s) {
    return QByteArray::fromStdString(s);
}

// Seconds since 1970-01-01 00:00 in the test's zone, 8 hours east of UTC.
qint64 localNow() {
    // Example: a UTC time of 1,700,000,000 s yields 1,700,028,800 here.
    return QDateTime::currentSecsSinceEpoch() + 8 * 3600;
}

}  // namespace

TEST_F(NetWorkTest, SignedRequestsCarryTheirFieldsInOrderAndAValidSignature) {
    const QByteArray mac = text(m_common->getMacAddr());
    const QByteArray computer = text(m_common->getComputerName());
    const QByteArray user = text(m_common->getUserName());
    const QByteArray who = "mac=" + mac + "&version=3.5.6&computerName=" + computer;
    char liveText[] = "直播 rtmp://example";
    char emptyText[] = "";

    struct Case {
        const char* message;
        void* payload;
        const char* what;
        QByteArray path;
        QByteArray fieldsBeforeTime;
        bool timeIsNow;  // otherwise "0"
    };
    // Reports encode the payload: null sends type 0, empty text type 1 and other text type 2, with
    // that text as content. The script request is dated "0" because the fresh configuration holds
    // no stored script.
    const Case cases[] = {
        {"REPORT_VERSION", nullptr, "reportVersionInfo", "/prod/Kestrova/useReport/v1?",
         who + "&userName=" + user + "&useState=1&type=0&content=" + QString("启动上报").toUtf8(),
         true},
        {"REPORT_VERSION", emptyText, "reportVersionInfo", "/prod/Kestrova/useReport/v1?",
         who + "&userName=" + user + "&useState=1&type=1&content=" + QString("本地录制").toUtf8(),
         true},
        {"REPORT_VERSION", liveText, "reportVersionInfo", "/prod/Kestrova/useReport/v1?",
         who + "&userName=" + user + "&useState=1&type=2&content=" + QByteArray(liveText), true},
        {"GET_PLUGIN_LIST", nullptr, "getPluginList", "/prod/Kestrova/getPlugin?", who, true},
        {"GET_DANMU_PLAT", nullptr, "getTanPinJs", "/prod/Kestrova/barrageJs?", who, false},
    };
    int reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldsBeforeTime.constData());
        // Counted per path, since several cases post to the same path.
        const int before = int(m_server.records_for(c.path).size());
        EXPECT_EQ(send(c.message, c.payload), 1);
        const bool isReport = QByteArray(c.message) == "REPORT_VERSION";
        // All three reports finish the same log line, so their target count rises with each
        // report; the other cases finish once.
        ASSERT_TRUE(wait_finished(c.what, isReport ? ++reports : 1));

        const QList<ServerRecord> seen = m_server.records_for(c.path);
        ASSERT_EQ(seen.size(), before + 1);
        const ServerRecord& r = seen.last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded");
        // The declared Content-Length must equal the body's byte count.
        EXPECT_EQ(r.contentLength, QByteArray::number(r.body.size()));

        // The search takes the last "&sign=", so the signature is the final field whatever the
        // content holds.
        const qsizetype signAt = r.body.lastIndexOf("&sign=");
        ASSERT_GT(signAt, 0) << r.body.constData();
        const QByteArray q = r.body.left(signAt);
        const QByteArray sign = r.body.mid(signAt + 6);
        // The signature is the lowercase hex MD5 of everything before "&sign=" with kSalt
        // appended.
        EXPECT_EQ(sign, QCryptographicHash::hash(q + kSalt, QCryptographicHash::Md5).toHex());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                        .match(QString::fromLatin1(sign))
                        .hasMatch());

        // The fields must match exactly and in this order, up to the time value.
        const QByteArray prefix = c.fieldsBeforeTime + "&time=";
        ASSERT_TRUE(q.startsWith(prefix)) << q.constData();
        const QByteArray time = q.mid(prefix.size());
        if (c.timeIsNow) {
            bool ok = false;
            // The time may differ from the test's local clock by up to 300 s, to absorb run time
            // and clock steps.
            EXPECT_LE(qAbs(time.toLongLong(&ok) - localNow()), 300) << time.constData();
            EXPECT_TRUE(ok);
        } else {
            EXPECT_EQ(time, "0");
        }
    }
}

TEST_F(NetWorkTest, VersionCheckSendsItsVersionUnsigned) {
    send("CHECK_VERSION");
    ASSERT_TRUE(wait_finished("checkVersionInfo"));
    const QList<ServerRecord> seen = m_server.records();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/prod/Kestrova/getProductInfo?");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    // "version=3.5.6" is 13 bytes: the body has no time or sign field.
    EXPECT_EQ(seen[0].contentLength, "13");
    EXPECT_EQ(seen[0].body, "version=3.5.6");
}
