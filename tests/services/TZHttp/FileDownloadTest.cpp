// Downloads to a file and where requests may go, against the test's own HTTP and HTTPS servers
// on 127.0.0.1: the body streams to the disk (resident memory stays flat for a 1.5 GB body), the
// size cap, the minimum rate and the deadline end hostile bodies, plain http:// to anything but
// a loopback address is refused before any connection, and HTTPS works with a certificate the
// test trusts through KESTROVA_CA_FILE.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrl>

#include "HttpTestSupport.h"
#include "ProcessMemory.h"
#include "TransportPolicy.h"

namespace {

// The finished-slot results of downloadToFile.
class FileReceiver : public QObject {
    Q_OBJECT
public:
    QStringList results;
    bool done() const { return !results.isEmpty(); }
public slots:
    void slot_file(const QString& error) { results << error; }
};

class FileDownloadTest : public HttpTest {
protected:
    QString target() const { return m_dir.filePath(QStringLiteral("archive.zip")); }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QString download(const QByteArray& address, qint64 maxBytes, int ms = 60000) {
        FileReceiver receiver;
        m_manager.downloadToFile(address.constData(), target().toUtf8().constData(), maxBytes,
                                 &receiver, "slot_file", nullptr);
        if (!waitUntil([&] { return receiver.done(); }, ms))
            return QStringLiteral("(no answer)");
        EXPECT_EQ(receiver.results.size(), 1);
        return receiver.results.first();
    }
    QTemporaryDir m_dir;
};

TEST(TransportPolicy, HttpsAnywherePlainHttpOnlyToLoopbackNothingElse) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://plugins.example.com/a.zip", true},
        {"https://127.0.0.1:8443/a.zip", true},
        {"http://127.0.0.1:8080/a.zip", true},
        {"http://127.1.2.3/a.zip", true},
        {"http://localhost:9/a.zip", true},
        {"http://[::1]:9/a.zip", true},
        {"http://plugins.example.com/a.zip", false},
        {"http://10.0.0.1/a.zip", false},
        {"http://localhost.example.com/a.zip", false},
        {"http://127.0.0.1.example.com/a.zip", false},
        {"ftp://127.0.0.1/a.zip", false},
        {"file:///etc/passwd", false},
        {"https:///no-host", false},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(TransportPolicy::allowed(QUrl(QString::fromLatin1(c.url)), &why), c.allowed)
            << c.url;
        EXPECT_EQ(why.isEmpty(), c.allowed) << c.url;
    }
}

TEST_F(FileDownloadTest, BodyArrivesWholeAtThePathAndOnlyThere) {
    m_server.answer_size(QStringLiteral("pack.zip"), 300000);
    EXPECT_EQ(download(url("/plugins/pack.zip"), 1 << 20), QString());
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(300000, 'x'));
    EXPECT_EQ(files(), QStringList{"archive.zip"});  // no temporary file left beside it
}

// The refusal comes before any connection: the name is never even looked up.
TEST_F(FileDownloadTest, PlainHttpToANonLoopbackNameIsRefusedBeforeConnecting) {
    const QString result = download("http://plugins.example.com/pack.zip", 1 << 20, 5000);
    EXPECT_TRUE(result.startsWith("insecure address refused: plain http:// to plugins.example.com"))
        << qPrintable(result);
    EXPECT_TRUE(files().isEmpty());
    // The blocking path, used by the version check, is refused the same way.
    QNetworkReply* reply = m_manager.do_get_block("http://plugins.example.com/getProductInfo?", "");
    EXPECT_EQ(reply->error(), QNetworkReply::ProtocolInvalidOperationError);
    EXPECT_TRUE(reply->errorString().startsWith("insecure address refused")) << qPrintable(reply->errorString());
}

// A loopback server may not send the client elsewhere over plain http://; to itself it may.
TEST_F(FileDownloadTest, RedirectsFollowTheSameRule) {
    m_server.answer_size(QStringLiteral("here.zip"), 1000);
    m_server.answer_redirect(QStringLiteral("away.zip"), "http://plugins.kestrova.invalid/a.zip");
    m_server.answer_redirect(QStringLiteral("local.zip"), QString::fromUtf8(url("/here.zip")));
    const QString refused = download(url("/away.zip"), 1 << 20);
    EXPECT_TRUE(refused.startsWith("insecure address refused: plain http:// to "
                                   "plugins.kestrova.invalid"))
        << qPrintable(refused);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(download(url("/local.zip"), 1 << 20), QString());
    EXPECT_EQ(QFileInfo(target()).size(), 1000);
}

TEST_F(FileDownloadTest, AnnouncedOrArrivingBytesBeyondTheCapEndTheDownload) {
    m_server.answer_size(QStringLiteral("announced.zip"), 300000);
    EXPECT_TRUE(download(url("/announced.zip"), 1000).startsWith("archive too large: 300000 bytes announced"));
    m_server.answer_stream(QStringLiteral("unannounced.zip"), 10 * 1024 * 1024);
    EXPECT_TRUE(download(url("/unannounced.zip"), 1 << 20).startsWith("archive too large: more than"));
    EXPECT_TRUE(files().isEmpty());
}

// A server that sends a byte every half second never trips the idle time-out; the minimum rate
// ends it, and the overall deadline ends one that keeps just above the rate.
TEST_F(FileDownloadTest, TrickleIsEndedByTheMinimumRateAndTheDeadline) {
    m_server.answer_drip(QStringLiteral("trickle.zip"), 500);
    HttpLimits limits = m_manager.limits();
    limits.rateWindowMs = 3000;
    m_manager.set_limits(limits);
    // The drip announces 100 MB: below this cap.
    constexpr qint64 kCap = 256LL * 1024 * 1024;
    EXPECT_TRUE(download(url("/trickle.zip"), kCap).startsWith("download too slow"));

    limits.minBytesPerSecond = 1;
    limits.downloadDeadlineMs = 4000;
    m_manager.set_limits(limits);
    EXPECT_TRUE(download(url("/trickle.zip"), kCap).startsWith("download not finished within"));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(FileDownloadTest, HttpsWithACertificateTrustedThroughTheVariable) {
    VendorServer tls;
    QString error;
    ASSERT_TRUE(tls.start_tls(&error)) << qPrintable(error);
    tls.answer_size(QStringLiteral("pack.zip"), 1000);
    const QByteArray address = (tls.base_url() + "/pack.zip").toUtf8();

    qunsetenv(TransportPolicy::kCaFileVariable);
    EXPECT_FALSE(download(address, 1 << 20).isEmpty());  // an unknown certificate is refused
    EXPECT_TRUE(files().isEmpty());

    qputenv(TransportPolicy::kCaFileVariable, QFile::encodeName(tls.certificate()));
    EXPECT_EQ(download(address, 1 << 20), QString());
    EXPECT_EQ(QFileInfo(target()).size(), 1000);
    qunsetenv(TransportPolicy::kCaFileVariable);
}

// Memory stays flat whatever the body: 1.5 GB with no length announced, against a cap set above
// it so every byte goes through; figures printed, the bound asserted generously (20 MB).
TEST_F(FileDownloadTest, ResidentMemoryStaysFlatForABodyOf1_5GB) {
    constexpr qint64 kBody = 1536LL * 1024 * 1024;
    m_server.answer_stream(QStringLiteral("huge.zip"), kBody);
    const qint64 before = resident_bytes();
    qint64 peak = before;
    FileReceiver receiver;
    m_manager.downloadToFile(url("/huge.zip").constData(), target().toUtf8().constData(),
                             kBody + 1, &receiver, "slot_file", nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            peak = qMax(peak, resident_bytes());
            return receiver.done();
        },
        280000));
    EXPECT_EQ(receiver.results.value(0), QString());
    EXPECT_EQ(QFileInfo(target()).size(), kBody);
    std::printf("download of %lld bytes: resident %lld MB before, peak %lld MB, growth %lld KB\n",
                static_cast<long long>(kBody), static_cast<long long>(before >> 20),
                static_cast<long long>(peak >> 20), static_cast<long long>((peak - before) >> 10));
    EXPECT_LT(peak - before, 20LL * 1024 * 1024);
    QFile::remove(target());
}

}  // namespace

#include "FileDownloadTest.moc"
