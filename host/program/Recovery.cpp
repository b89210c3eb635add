/*
 * Repairs recordings an earlier run left unfinished, using the journal in <data
 * folder>/unfinished, and reports every result. Results go to the console for --recover, or into
 * message boxes at start-up. At start-up the repair runs on its own thread only when the journal
 * folder holds files. The boxes are shown on the context object's thread, and quitting waits for
 * the thread.
 */
#include "Recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <cstdio>
#include <vector>

#include "GX_RecordingJournal.h"
#include "HostMessageBox.h"
#include "ICommon.h"
#include "TZMain.h"

namespace Recovery {

namespace {

std::vector<GX::GX_Recovered> recover(const QString& dataFolder) {
    // The UTF-8 bytes are kept in a local so the pointer passed stays valid during the call.
    const QByteArray folder = journal_folder(dataFolder).toUtf8();
    return GX::recoverInterrupted(folder.constData());
}

QString path_of(const GX::GX_Recovered& item) {
    return QString::fromUtf8(item.moviePath.c_str());
}

}  // namespace

QString journal_folder(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/unfinished");
}

QString default_data_folder() {
    // An unset or empty XDG_DATA_HOME falls back to the home folder's .local/share.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + QString::fromLatin1(TZMain::kAppName);
}

int run_command_line() {
    const std::vector<GX::GX_Recovered> items = recover(default_data_folder());
    int status = 0;
    for (const GX::GX_Recovered& item : items) {
        if (item.problem.empty()) {
            std::printf("recovered: %s\n", item.moviePath.c_str());
        } else {
            std::fprintf(stderr, "Kestrova: could not recover %s: %s\n", item.moviePath.c_str(),
                         item.problem.c_str());
            // One failure makes the status 4, but the remaining items are still reported.
            status = 4;
        }
    }
    if (items.empty())
        std::printf("no interrupted recording to recover.\n");
    std::fflush(stdout);
    return status;
}

void at_start(TZMain* host, QObject* context) {
    const QString dataFolder = QString::fromStdString(host->m_common->getAppDataPath());
    if (QDir(journal_folder(dataFolder)).isEmpty(QDir::Files))
        return;  // the usual case: nothing to do, no thread
    // The thread captures only copies of the folder and the context pointer; host is not used off
    // the GUI thread.
    QThread* worker = QThread::create([dataFolder, context] {
        const std::vector<GX::GX_Recovered> items = recover(dataFolder);
        // A functor with a context object runs in the context's thread, so the boxes are shown
        // there and not on the worker.
        QMetaObject::invokeMethod(context, [items] {
            for (const GX::GX_Recovered& item : items) {
                HostMessageBox::information(
                    item.problem.empty()
                        ? QCoreApplication::translate("Recovery",
                                                      "上次的录制意外中断，文件已经修复：%1")
                              .arg(path_of(item))
                        : QCoreApplication::translate("Recovery",
                                                      "上次的录制意外中断，文件未能修复：%1（%2）")
                              .arg(path_of(item), QString::fromUtf8(item.problem.c_str())));
            }
        });
    });
    // The worker deletes itself once finished, and a quit waits for it so the repair is not cut
    // off at exit.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, worker, [worker] { worker->wait(); });
    worker->start();
}

}  // namespace Recovery
