#pragma once

#include "IBase.h"

class QObject;
class QNetworkReply;
class QByteArray;
class QString;

// HTTP GET/POST and downloads. Slot names are plain method names looked up at run time.
class IHttpManager : public IBase {
public:
    ~IHttpManager() override;

    virtual QNetworkReply* do_post_block(const char* url, const char* data) = 0;
    virtual QNetworkReply* do_get_block(const char* url, const char* query) = 0;
    virtual void do_post(const char* url, const char* data, QObject* receiver,
                         const char* finishedSlot) = 0;
    virtual void do_get(const char* url, const char* query, QObject* receiver,
                        const char* finishedSlot) = 0;
    // The caller owns and deletes the returned buffer.
    virtual QByteArray* downLoad(const char* url) = 0;
    virtual void downLoad(const char* url, QObject* receiver, const char* finishedSlot,
                          const char* progressSlot) = 0;

    // Streams a GET's body into the file `path` as it arrives (memory stays flat), refusing more
    // than `maxBytes`, a download slower than the client's minimum rate or longer than its
    // deadline. The receiver's `finishedSlot(QString error)` is invoked queued, on its thread:
    // an empty text when the whole body is at `path`, else the cause (and nothing is at `path`).
    // `progressSlot(qint64 received, qint64 total)` as for downLoad.
    virtual void downloadToFile(const char* url, const char* path, qint64 maxBytes,
                                QObject* receiver, const char* finishedSlot,
                                const char* progressSlot) = 0;
};
