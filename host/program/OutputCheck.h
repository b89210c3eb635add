#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;
class RecordRequest;

// Looks at a scripted recording's output before the start is pressed. The media library opens
// its output only once the recording runs, so a missing folder or a server that refuses would
// otherwise show up as a failure during the recording; checked first, they are a failed start
// with a reason the user can act on. A folder and the file are looked at directly; a stream address by a
// connection attempt that never blocks the GUI thread and gives up after a time limit.
// GUI thread only.
class OutputCheck : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const QString& problem)>;  // empty problem: fine

    explicit OutputCheck(QObject* parent = nullptr);
    // Calls done exactly once, later (from the event loop), never from inside run().
    void run(const RecordRequest& request, Done done);

    static QString folder_problem(const QString& folder);
    // Why the file cannot be recorded to (exists without overwrite, a folder, /proc, no
    // permission ...), or empty.
    static QString file_problem(const QString& path, bool overwrite);

private:
    void report(const QString& problem);

    QTcpSocket* m_socket = nullptr;
    Done m_done;
};
