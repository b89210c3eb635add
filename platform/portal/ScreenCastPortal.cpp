/*
 * Runs one screen-cast session of the desktop portal over the session D-Bus. start() chains
 * CreateSession, SelectSources and Start through request(), which subscribes to the Request's
 * Response signal, makes the blocking call, then waits in waitFor()'s local event loop until
 * onResponse() sets m_answered, the deadline passes or Options::giveUp is set. m_session, set from
 * CreateSession's answer, is needed by every later call, by openPipeWireRemote() and by close().
 * onSessionClosed() sets m_closed for closedByDesktop().
 */
#include "ScreenCastPortal.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kMonitor = 1;
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;
constexpr uint kPersistUntilRevoked = 2;
constexpr int kPollMs = 20;  // how often a wait looks at Options::giveUp

// A random 32-bit number after a fixed letter prefix gives each session and request a distinct
// handle token; it also becomes the last element of m_requestPath.
QString newToken() {
    return QStringLiteral("kestrova%1").arg(QRandomGenerator::global()->generate());
}

// The sender part of a request's object path: ":1.42" → "1_42".
QString senderPart(const QDBusConnection& bus) {
    // The portal's request path embeds the caller's unique bus name in this form.
    return bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// value is the Start answer's array of (node, properties) structures. Returns false when it is not
// a D-Bus argument or the array is empty.
bool readStreams(const QVariant& value, ScreenCastPortal::Stream* stream) {
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument streams = value.value<QDBusArgument>();
    bool found = false;
    streams.beginArray();
    while (!streams.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        streams.beginStructure();
        streams >> node >> properties;
        streams.endStructure();
        // Later entries are still read, because a QDBusArgument is walked in sequence and
        // endArray() expects its end.
        if (found)
            continue;  // one monitor was asked for; the first stream is it
        found = true;
        stream->node = node;
        const QVariant position = properties.value(QStringLiteral("position"));
        // Without a position, stream->position keeps QPoint's (0, 0), so PortalGrab's offsets stay
        // zero.
        if (position.canConvert<QDBusArgument>()) {
            int x = 0, y = 0;
            const QDBusArgument pair = position.value<QDBusArgument>();
            pair.beginStructure();
            pair >> x >> y;
            pair.endStructure();
            stream->position = QPoint(x, y);
        }
    }
    streams.endArray();
    return found;
}

}  // namespace

ScreenCastPortal::ScreenCastPortal() = default;

ScreenCastPortal::~ScreenCastPortal() {
    close();
}

void ScreenCastPortal::close() {
    // Clearing m_session below makes the destructor's second call return here.
    if (m_session.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // After this, a Closed signal that follows our own Close no longer reaches onSessionClosed().
    bus.disconnect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                   SLOT(onSessionClosed(QVariantMap)));
    bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session, kSession,
                                                 QStringLiteral("Close")));
    m_session.clear();
}

ScreenCastPortal::Outcome ScreenCastPortal::start(const Options& options, Stream* stream,
                                                  QString* why) {
    // Read by givenUp() during every wait in this call, so the flag must outlive start().
    m_giveUp = options.giveUp;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *why = QStringLiteral("no session D-Bus (%1)").arg(bus.lastError().message());
        return Outcome::Failed;
    }
    Answer answer;
    Outcome outcome = request(QStringLiteral("CreateSession"), {},
                              {{QStringLiteral("session_handle_token"), newToken()}},
                              options.replyTimeoutMs, &answer, why);
    if (outcome != Outcome::Started)
        return outcome;
    // From here on a later failure leaves m_session set, so the destructor still closes the
    // session.
    m_session = answer.results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty()) {
        *why = QStringLiteral("CreateSession answered without a session handle");
        return Outcome::Failed;
    }
    bus.connect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                SLOT(onSessionClosed(QVariantMap)));

    // Drawn in when asked and offered; hidden otherwise (metadata needs a drawing of our own).
    const quint32 modes = availableCursorModes(options.replyTimeoutMs);
    // For example, cursor asked for and modes 3: bit 2 is set, so 2 (drawn in); modes 1, or a
    // failed property query (which yields 1): 1 (hidden).
    stream->cursorMode =
        options.cursor && (modes & kCursorEmbedded) ? kCursorEmbedded : kCursorHidden;
    QVariantMap select{{QStringLiteral("types"), kMonitor},
                       {QStringLiteral("multiple"), false},
                       {QStringLiteral("cursor_mode"), stream->cursorMode},
                       {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    // Sent only when there is one; without it the desktop asks the user.
    if (!options.restoreToken.isEmpty())
        select.insert(QStringLiteral("restore_token"), options.restoreToken);
    const QVariant session = QVariant::fromValue(QDBusObjectPath(m_session));
    outcome = request(QStringLiteral("SelectSources"), {session}, select, options.replyTimeoutMs,
                      &answer, why);
    if (outcome != Outcome::Started)
        return outcome;

    // Start takes the session and an empty parent-window string; it gets dialogTimeoutMs because
    // the user may be answering the desktop's dialog.
    outcome = request(QStringLiteral("Start"), {session, QString()}, {}, options.dialogTimeoutMs,
                      &answer, why);
    if (outcome != Outcome::Started)
        return outcome;
    if (!readStreams(answer.results.value(QStringLiteral("streams")), stream)) {
        *why = QStringLiteral("Start answered without a stream");
        return Outcome::Failed;
    }
    stream->restoreToken = answer.results.value(QStringLiteral("restore_token")).toString();

    // A failed remote turns the whole start into Failed, with why already filled in.
    stream->fd = openPipeWireRemote(options.replyTimeoutMs, why);
    return stream->fd < 0 ? Outcome::Failed : Outcome::Started;
}

// Needs the session that start() created; the call blocks up to timeoutMs.
int ScreenCastPortal::openPipeWireRemote(int timeoutMs, QString* why) {
    QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(open, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *why = QStringLiteral("OpenPipeWireRemote failed: %1").arg(reply.errorMessage());
        return -1;
    }
    const auto fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    // The message's descriptor closes with it: keep a copy of our own.
    const int own = fd.isValid() ? ::dup(fd.fileDescriptor()) : -1;
    if (own < 0)
        *why = QStringLiteral("OpenPipeWireRemote gave no usable file descriptor");
    return own;
}

// options is taken by value, so adding handle_token leaves the caller's map untouched; it goes in
// as the method's last argument.
ScreenCastPortal::Outcome ScreenCastPortal::request(const QString& method,
                                                    QVariantList arguments, QVariantMap options,
                                                    int timeoutMs, Answer* answer,
                                                    QString* why) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call: the answer may come before the call's own reply.
    m_requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                        .arg(senderPart(bus), token);
    // Cleared before subscribing so an answer to an earlier request is not taken for this one.
    m_answered.store(false);
    bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                SLOT(onResponse(uint,QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
    arguments.append(options);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    Outcome outcome = Outcome::Started;
    // A D-Bus error gives Failed; no Response in time gives Cancelled when giveUp is set, else
    // Failed (timeoutMs 5000 reads "within 5 s"); code 1 or any other non-zero code gives Refused;
    // 0 stays Started.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *why = QStringLiteral("%1 failed: %2").arg(method, reply.errorMessage());
        outcome = Outcome::Failed;
    } else if (!waitFor(m_answered, timeoutMs)) {
        if (givenUp()) {
            *why = QStringLiteral("%1 was given up: the capture was stopped").arg(method);
            outcome = Outcome::Cancelled;
        } else {
            *why = QStringLiteral("%1 got no answer within %2 s").arg(method).arg(timeoutMs / 1000.0);
            outcome = Outcome::Failed;
        }
    } else {
        *answer = m_answer;
        if (answer->code == 1) {
            *why = QStringLiteral("%1 answered 1: the user refused or cancelled").arg(method);
            outcome = Outcome::Refused;
        } else if (answer->code != 0) {
            *why = QStringLiteral("%1 answered %2: the desktop refused").arg(method).arg(answer->code);
            outcome = Outcome::Refused;
        }
    }
    // Done on every path, so a late Response to an abandoned request no longer reaches
    // onResponse().
    bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                   SLOT(onResponse(uint,QVariantMap)));
    return outcome;
}

// The timer checks every kPollMs (a 5000 ms timeout allows about 250 checks). The result is the
// flag itself, so an answer that lands just as the deadline passes still counts. When the flag is
// already set, the loop is not entered.
bool ScreenCastPortal::waitFor(const std::atomic<bool>& flag, int timeoutMs) {
    // The answer comes as a queued call on this thread: its events must be processed meanwhile.
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (flag.load() || givenUp() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    if (!flag.load())
        loop.exec();
    return flag.load();
}

// Reads the ScreenCast interface's AvailableCursorModes property, a bit mask of the modes the
// desktop offers.
quint32 ScreenCastPortal::availableCursorModes(int timeoutMs) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kScreenCast, QStringLiteral("AvailableCursorModes")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, timeoutMs);
    // Any failure reports hidden only, so the cursor is never requested drawn in.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return kCursorHidden;
    // Properties.Get wraps the value in a variant, hence the unwrapping through QDBusVariant.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

// Delivered through waitFor()'s event loop on the starting thread; m_answer is written before the
// flag, so request() reads a complete answer once the flag is seen.
void ScreenCastPortal::onResponse(uint code, const QVariantMap& results) {
    m_answer = Answer{true, code, results};
    m_answered.store(true);
}

void ScreenCastPortal::onSessionClosed(const QVariantMap&) {
    // Atomic because closedByDesktop() may be read from any thread.
    m_closed.store(true);
}
