#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// What the test server saw of one request.
struct ServerRecord {
    QByteArray method;
    QByteArray path;           // with the query, as sent
    QByteArray contentType;    // empty when the header was absent
    QByteArray contentLength;  // the header's text, empty when absent
    QByteArray body;
};

// tests/support/servers/vendor_server.py on a free port of 127.0.0.1, in a folder of its own. The server
// process is killed by its PID when this object goes away (also when a test fails); it ends by
// itself if the test process dies.
class VendorServer {
public:
    VendorServer();
    ~VendorServer();

    VendorServer(const VendorServer&) = delete;
    VendorServer& operator=(const VendorServer&) = delete;

    // Starts the server and waits for its port; false with the reason in *error.
    bool start(QString* error);
    // The same over TLS, with a self-signed certificate made for it (see certificate()).
    bool start_tls(QString* error);
    // "http://127.0.0.1:<port>", or "https://..." when started with TLS.
    QString base_url() const;
    // The PEM certificate of a TLS server, for KESTROVA_CA_FILE; empty otherwise.
    QString certificate() const { return m_cert; }

    // The answer for paths whose last element is `endpoint`.
    void answer(const QString& endpoint, const QByteArray& body);
    // mode "500", "silent" or "drip" (see vendor_server.py).
    void answer_mode(const QString& endpoint, const QString& mode, const QByteArray& body = {});
    // `size` bytes of "x", written in pieces.
    void answer_size(const QString& endpoint, qint64 size);
    // `size` bytes made while they are sent (any size, nothing held by the server).
    void answer_stream(const QString& endpoint, qint64 size);
    // A redirect (302) to `location`.
    void answer_redirect(const QString& endpoint, const QString& location);
    // A long body announced, then one byte every `intervalMs`.
    void answer_drip(const QString& endpoint, int intervalMs);
    // The bytes of the file at `path` (read when asked), written in pieces.
    void answer_file(const QString& endpoint, const QString& path);

    QList<ServerRecord> records() const;
    // Records whose path contains `part`.
    QList<ServerRecord> records_for(const QByteArray& part) const;
    // Waits (running Qt events) until `count` records contain `part`; false after `ms`.
    bool wait_for_records(const QByteArray& part, int count, int ms) const;

private:
    void set_entry(const QString& endpoint, const QByteArray& entryJson);

    QTemporaryDir m_dir;
    QString m_cert;
    QString m_key;
    pid_t m_pid;
    int m_port;
};
