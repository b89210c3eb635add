#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <string>

// Network adapters and ports of this machine. Stateless: any thread.
namespace NetworkInfo {

// Hardware address ("AA:BB:CC:DD:EE:FF") of the interface carrying the machine's first
// non-loopback IPv4 address (or 127.0.0.1 when there is none); empty when no interface matches.
std::string macAddress();

// One map per non-loopback interface with "Adapter Name", "Adapter Description", "Ip Address"
// (first IPv4 address, "0.0.0.0" when it has none) and "Mac Address" ("%02x-..." lower case,
// zeros when the interface has no six-byte hardware address).
QList<QMap<QString, QString>> adapterList();

// True when a TCP socket can be bound to port on all IPv4 interfaces and listen (backlog 10).
// The socket is closed again. Ports outside 1..65535 are never free.
bool portIsFree(int port);

}  // namespace NetworkInfo
