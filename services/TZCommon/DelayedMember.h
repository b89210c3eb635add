#pragma once

#include <QByteArray>

class QObject;

// Invoking a receiver's member by name after a delay. Safe from any thread.
namespace DelayedMember {

// The bare method name of a member given as "name", "name()" or in Qt's SLOT() form
// ("1name()"); empty for a null or empty member.
QByteArray methodName(const char* member);

// Calls the receiver's method without arguments; queued when the receiver lives on another
// thread. A method the receiver does not have is reported by Qt and otherwise ignored.
void invoke(QObject* receiver, const QByteArray& method);

// One-shot call of member on receiver after ms milliseconds (negative counts as 0). The timer
// runs on the receiver's thread, so any thread may ask; nothing happens if the receiver is
// deleted first.
void callLater(int ms, QObject* receiver, const char* member);

}  // namespace DelayedMember
