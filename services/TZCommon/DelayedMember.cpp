#include "DelayedMember.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace DelayedMember {
namespace {

// Qt prefixes SLOT() and SIGNAL() texts with a method code: '0' method, '1' slot, '2' signal.
bool hasMethodCode(const QByteArray& member) {
    return member.size() > 1 && member.at(0) >= '0' && member.at(0) <= '2';
}

}  // namespace

QByteArray methodName(const char* member) {
    QByteArray name(member);
    if (hasMethodCode(name)) {
        name.remove(0, 1);
    }
    const qsizetype bracket = name.indexOf('(');
    if (bracket >= 0) {
        name.truncate(bracket);
    }
    return name.trimmed();
}

void invoke(QObject* receiver, const QByteArray& method) {
    if (receiver == nullptr || method.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(receiver, method.constData(), Qt::AutoConnection);
}

void callLater(int ms, QObject* receiver, const char* member) {
    const QByteArray method = methodName(member);
    if (receiver == nullptr || method.isEmpty()) {
        return;
    }
    const int delay = ms < 0 ? 0 : ms;
    auto startTimer = [delay, receiver, method]() {
        QTimer::singleShot(delay, receiver, [receiver, method]() { invoke(receiver, method); });
    };
    if (QThread::currentThread() == receiver->thread()) {
        startTimer();
    } else {
        // A timer can only be started on a thread with an event loop; the receiver's has one.
        QMetaObject::invokeMethod(receiver, startTimer, Qt::QueuedConnection);
    }
}

}  // namespace DelayedMember
