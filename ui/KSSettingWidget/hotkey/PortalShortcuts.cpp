/*
 * Drives a fixed chain of asynchronous portal calls, tracked in m_step: a Properties.Get of the
 * interface's version, then CreateSession, then BindShortcuts for the two stored keys. The two
 * portal methods answer through a Response signal on a request object, whose path expectResponse
 * predicts and subscribes to before each call. A successful bind emits bound(). After that, the
 * session's Activated signal turns into activated(index). Any error reply, nonzero response or
 * missing value ends in fail(), which is final.
 */
#include "PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QList>
#include <QRandomGenerator>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One entry of BindShortcuts' a(sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// Marshals one entry as the D-Bus structure (s a{sv}); qDBusRegisterMetaType uses these two
// operators.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

// Lets Shortcut and its list travel in QVariant, which both the registration and BindShortcuts'
// arguments need.
Q_DECLARE_METATYPE(Shortcut)

PortalShortcuts::PortalShortcuts(QObject* parent) : QObject(parent) {
    // The list is registered as well, since the call sends a QList<Shortcut>.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

PortalShortcuts::~PortalShortcuts() {
    // NoBlock lets the destructor send Close without waiting for an answer.
    if (!m_session.isEmpty()) {
        // The desktop forgets the bindings with the session.
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kService, m_session,
                                           QStringLiteral("org.freedesktop.portal.Session"),
                                           QStringLiteral("Close")),
            QDBus::NoBlock);
    }
}

// Only the first chord is used, and modifiers come in a fixed order: Shift+Ctrl+F1 gives
// "CTRL+SHIFT+F1".
QString PortalShortcuts::trigger(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return QString();
    const QKeyCombination combination = sequence[0];
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // The key alone in PortableText, such as "F1".
    parts << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    return parts.join(QLatin1Char('+'));
}

void PortalShortcuts::start(const QKeySequence& startPause, const QKeySequence& stop) {
    // Any later call is ignored, including after Bound or Failed.
    if (m_step != Step::Idle)
        return;
    m_keys[0] = startPause;
    m_keys[1] = stop;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(QStringLiteral("no session bus"));
        return;
    }
    m_step = Step::Probing;
    QDBusMessage probe = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    probe << kInterface << QStringLiteral("version");
    watch(new QDBusPendingCallWatcher(bus.asyncCall(probe), this), "probe");
}

// The step name is copied so the lambda can compare it with "probe" and report it after the call
// returns. Each watcher finishes once and is deleted later.
void PortalShortcuts::watch(QDBusPendingCallWatcher* call, const char* what) {
    const QByteArray step(what);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, step](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            fail(step == "probe"
                     ? QStringLiteral("the desktop portal offers no %1 (%2)")
                           .arg(kInterface, reply.errorName())
                     : QStringLiteral("%1 failed: %2").arg(QString::fromLatin1(step),
                                                           reply.errorMessage()));
            return;
        }
        if (step == "probe") {
            // Get answers with a variant inside a QDBusVariant; a missing or non-numeric value
            // converts to 0 and fails below.
            const QVariant version = reply.arguments().value(0).value<QDBusVariant>().variant();
            m_version = version.toUInt();
            if (m_version == 0) {
                fail(QStringLiteral("the desktop portal's %1 has no version").arg(kInterface));
                return;
            }
            createSession();
        }
        // CreateSession and BindShortcuts answer through the Response signal.
    });
}

// The request path is the caller's unique bus name without its colon and with dots as underscores,
// followed by the token, so ":1.42" and "tok" give ".../request/1_42/tok". The previous request's
// subscription is dropped so its signal cannot reach onResponse again.
QString PortalShortcuts::expectResponse(const QString& token) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_requestPath.isEmpty())
        bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                       SLOT(onResponse(uint, QVariantMap)));
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap)));
    return token;
}

void PortalShortcuts::createSession() {
    m_step = Step::Creating;
    // The same random suffix goes into the request token and the session token; the counter keeps
    // each request token distinct.
    const QString suffix = QString::number(QRandomGenerator::global()->generate());
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(QStringLiteral("kestrova_%1_%2").arg(suffix).arg(++m_tokens)));
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("kestrova_%1").arg(suffix));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    call << options;
    watch(new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this),
          "CreateSession");
}

void PortalShortcuts::bindShortcuts() {
    m_step = Step::Binding;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Subscribes for the whole interface; onActivated filters by session.
    bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // Index i of these arrays, of m_keys and of activated(i) names the same action.
    const char* descriptions[2] = {QT_TR_NOOP("开始录制 & 暂停"), QT_TR_NOOP("停止录制")};
    const char* ids[2] = {kStartPauseId, kStopId};
    QList<Shortcut> shortcuts;
    for (int i = 0; i < 2; ++i) {
        Shortcut shortcut;
        shortcut.id = QString::fromLatin1(ids[i]);
        shortcut.properties.insert(QStringLiteral("description"), tr(descriptions[i]));
        const QString preferred = trigger(m_keys[i]);
        // An unset key proposes nothing and leaves the choice to the desktop.
        if (!preferred.isEmpty())
            shortcut.properties.insert(QStringLiteral("preferred_trigger"), preferred);
        shortcuts << shortcut;
    }
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(QStringLiteral("kestrova_bind_%1").arg(++m_tokens)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    // The arguments are the session path, the shortcut list, an empty parent window identifier and
    // the options.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts)
         << QString() << options;
    watch(new QDBusPendingCallWatcher(bus.asyncCall(call), this), "BindShortcuts");
}

void PortalShortcuts::onResponse(uint response, const QVariantMap& results) {
    // Any nonzero answer ends the chain.
    if (response != 0) {
        fail(QStringLiteral("the desktop refused the shortcuts (answer %1)").arg(response));
        return;
    }
    if (m_step == Step::Creating) {
        // The portal documentation gives the handle as a string; some portals send an object path.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // A string value takes the toString branch even where it might convert to an object path.
        m_session = handle.canConvert<QDBusObjectPath>() && handle.userType() != QMetaType::QString
                        ? handle.value<QDBusObjectPath>().path()
                        : handle.toString();
        if (m_session.isEmpty()) {
            fail(QStringLiteral("the desktop portal gave no shortcut session"));
            return;
        }
        bindShortcuts();
    } else if (m_step == Step::Binding) {
        // bound carries the version read by the probe; responses in any other step are ignored.
        m_step = Step::Bound;
        emit bound(m_version);
    }
}

void PortalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id,
                                  qulonglong /*timestamp*/, const QVariantMap& /*options*/) {
    // Activations of other sessions, or any before Bound, are dropped.
    if (m_step != Step::Bound || session.path() != m_session)
        return;
    if (id == QLatin1String(kStartPauseId))
        emit activated(0);
    else if (id == QLatin1String(kStopId))
        emit activated(1);
}

void PortalShortcuts::fail(const QString& why) {
    // Failed is terminal: unavailable() is emitted at most once, and start() will not run again.
    if (m_step == Step::Failed)
        return;
    m_step = Step::Failed;
    emit unavailable(why);
}
