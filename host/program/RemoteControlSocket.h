#pragma once

#include <QString>

// Where the running program listens for remote control, and the guard around it: the socket
// lies in a folder of its own, mode 0700 and owned by this user ($XDG_RUNTIME_DIR/Kestrova, or
// <temp>/kestrova-<uid> without a runtime folder), so another user cannot even reach it; the
// server also checks each peer's user id (SO_PEERCRED). Any thread.
namespace RemoteControlSocket {

QString folder();
QString path();
// Creates the folder, or checks one that exists: a real folder (no link), owned by this user,
// then made 0700. False with the reason when it cannot be had safely.
bool prepareFolder(QString* error);
// The user id of the process at the other end of a connected local socket; -1 when unknown.
long long peerUid(int descriptor);

// Whether the program's single-instance lock is held by a living process (its pid then).
// Reads the lock file only: taking the lock, even for a moment, could turn away a program that
// is starting at that instant.
bool instanceRunning(long long* pid);

}  // namespace RemoteControlSocket
