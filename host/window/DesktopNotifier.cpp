/*
 * Turns the end of a recording or stream into a desktop notice sent over D-Bus. The constructor
 * joins the session bus on a short-lived thread; until that finishes, ends are queued in
 * m_waiting, then either sent or dropped depending on whether the connection came up. Each notice
 * for a saved file carries an open-folder action; the id the server returns is mapped to the
 * folder, so ActionInvoked and NotificationClosed signals from the bus can be matched back and
 * cleaned up.
 */
#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <utility>

#include "ILog.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppId = QStringLiteral("io.kestrova.Kestrova");
const QString kOpenAction = QStringLiteral("open-folder");
// Notices go after this long; a failure stays until the user closes it.
constexpr int kSavedTimeoutMs = 10000;
// An expire timeout of 0 asks the server to keep the notice until it is dismissed.
constexpr int kFailedTimeoutMs = 0;

// "0:07", "12:34", "1:02:03".
QString lengthText(qint64 ms) {
    // Rounds to the nearest second: 499 ms gives 0 s, 500 ms gives 1 s. Example: 3723000 ms gives
    // s = 3723, minSec "2:03" (minutes unpadded), and the result is "1:02:03".
    const qint64 s = (ms + 500) / 1000;
    const QString minSec =
        QStringLiteral("%1:%2").arg((s / 60) % 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    if (s < 3600)
        return minSec;
    // rightJustified pads the unpadded minutes, so "2:03" becomes "02:03" after the hours.
    return QStringLiteral("%1:%2").arg(s / 3600).arg(minSec.rightJustified(5, QLatin1Char('0')));
}

// Joining a session bus that is not there makes libdbus start one ("autolaunch"), which would
// outlive the program: only join a bus the session names.
bool sessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The bus socket the session would have placed in the runtime directory.
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

}  // namespace

const char* const DesktopNotifier::kSettingKey = "DesktopNotifications";

DesktopNotifier::DesktopNotifier(ILog* log, QObject* parent) : QObject(parent), m_log(log) {
    join_bus();
}

void DesktopNotifier::join_bus() {
    if (!sessionBusNamed()) {
        m_bus = Bus::Missing;
        log(QStringLiteral("no session bus: desktop notifications are off for this run"));
        return;
    }
    // Connecting waits for the bus daemon's answer; that wait belongs on another thread.
    QThread* joiner = QThread::create([] { QDBusConnection::sessionBus(); });
    // finished is emitted on the joiner thread, so bus_joined runs queued on this object's GUI
    // thread after the connection attempt has ended.
    connect(joiner, &QThread::finished, this, &DesktopNotifier::bus_joined);
    connect(joiner, &QThread::finished, joiner, &QObject::deleteLater);
    joiner->start();
}

void DesktopNotifier::bus_joined() {
    // The process-wide session connection, already opened or failed by the joiner thread, so this
    // call does not wait again.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_bus = Bus::Missing;
        log(QStringLiteral("session bus unreachable (%1): desktop notifications are off for "
                           "this run")
                .arg(bus.lastError().message()));
        // Ends queued while joining are dropped, and with the state Missing later ends are dropped
        // too.
        m_waiting.clear();
        return;
    }
    m_bus = Bus::Ready;
    // No sender named: naming the service would make Qt look its owner up with a blocking call.
    // The ids filter the signals down to this program's notices.
    bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(on_action_invoked(uint, QString)));
    bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(on_closed(uint, uint)));
    // The queue is emptied before sending, so m_waiting holds nothing once the state is Ready.
    const QList<RecordingEnd> waiting = std::exchange(m_waiting, {});
    for (const RecordingEnd& end : waiting)
        send(end);
}

QString DesktopNotifier::summary(const RecordingEnd& end) {
    if (end.failed())
        return end.live ? tr("直播失败") : tr("录制失败");
    return end.live ? tr("直播已结束") : tr("录制已保存");
}

// Live ends show the target with either the failure or the length; files show only the file name,
// the length and an SI size such as "1.5 MB" for 1500000 bytes, or a missing-file text when
// fileSize is negative, with any failure on a last line.
QString DesktopNotifier::body(const RecordingEnd& end, qint64 fileSize) {
    const QString length = lengthText(end.recordedMs);
    if (end.live)
        return end.failed() ? tr("%1\n%2").arg(end.target, end.failure)
                            : tr("%1\n时长 %2").arg(end.target, length);
    const QString name = QFileInfo(end.target).fileName();
    const QString size = fileSize < 0 ? tr("文件不存在")
                                      : QLocale().formattedDataSize(fileSize, 1,
                                                                    QLocale::DataSizeSIFormat);
    QString text = tr("%1\n时长 %2，大小 %3").arg(name, length, size);
    if (end.failed())
        text += QLatin1Char('\n') + end.failure;
    return text;
}

// Every end is logged even when notices are off; a stream's target is left out of the log.
void DesktopNotifier::recording_ended(const RecordingEnd& end) {
    log(QStringLiteral("recording ended: %1 (%2)")
            .arg(end.live ? QStringLiteral("stream") : end.target,
                 end.failed() ? end.failure : QStringLiteral("ok")));
    // A stream that ended as asked left nothing to find.
    if (!m_enabled || (end.live && !end.failed()))
        return;
    // Joining queues the end until bus_joined; Ready sends at once; Missing drops it.
    switch (m_bus) {
    case Bus::Joining:
        m_waiting.append(end);
        break;
    case Bus::Ready:
        send(end);
        break;
    case Bus::Missing:
        break;
    }
}

void DesktopNotifier::send(const RecordingEnd& end) {
    const QFileInfo file(end.target);
    // Only a non-live end whose file exists right now counts as saved; only such notices get
    // actions, a size and a folder to remember.
    const bool saved = !end.live && file.exists();
    QStringList actions;
    if (saved) {
        // "default" is a click on the notice itself; the named one shows as a button.
        actions << QStringLiteral("default") << tr("打开文件夹") << kOpenAction << tr("打开文件夹");
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kAppId);
    // Urgency is a byte hint: 2 (critical) for failures, 1 (normal) otherwise.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(end.failed() ? 2 : 1)));
    hints.insert(QStringLiteral("category"), end.failed() ? QStringLiteral("transfer.error")
                                                          : QStringLiteral("transfer.complete"));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("Notify"));
    // Arguments in the Notify order: app name, replaces id 0 for a new notice, the app id in the
    // icon slot, summary, body, actions, hints and the expire timeout in milliseconds.
    call << QStringLiteral("Kestrova") << uint(0) << kAppId << summary(end)
         << body(end, saved ? file.size() : -1) << actions << hints
         << int(end.failed() ? kFailedTimeoutMs : kSavedTimeoutMs);
    // Captured by value, so the reply handler still has it after send returns.
    const QString folder = saved ? file.absolutePath() : QString();
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder](QDBusPendingCallWatcher* finished) {
                // deleteLater instead of delete, because the watcher is still emitting this
                // signal.
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    log(QStringLiteral("desktop notification not shown: %1")
                            .arg(reply.error().message()));
                    return;
                }
                // The server's notice id keys the folder; notices without a folder are never
                // stored, so their actions fall through in on_action_invoked.
                if (!folder.isEmpty())
                    m_folders.insert(reply.value(), folder);
            });
}

void DesktopNotifier::on_action_invoked(uint id, const QString& action) {
    const auto found = m_folders.constFind(id);
    if (found == m_folders.cend())
        return;  // another program's notice
    // Both a click on the notice body and the named button open the folder.
    if (action == kOpenAction || action == QLatin1String("default"))
        open_folder(found.value());
}

// Dropped on close for any reason, so m_folders holds only notices still open.
void DesktopNotifier::on_closed(uint id, uint) {
    m_folders.remove(id);
}

// startDetached leaves the opener running on its own; a false result means it could not be
// started.
void DesktopNotifier::open_folder(const QString& folder) {
    // The desktop's own choice of file manager, found on PATH.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {folder}))
        log(QStringLiteral("could not run xdg-open to open %1").arg(folder));
}

// Does nothing without a log sink; the text goes in as a %s argument, so a % in it is not read as
// a format directive.
void DesktopNotifier::log(const QString& text) {
    if (m_log)
        m_log->log_l("INFOR", __FILE__, "DesktopNotifier", __LINE__, "%s",
                     text.toUtf8().constData());
}
