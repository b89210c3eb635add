/*
 * Reports the machine's network identity from QNetworkInterface and probes ports with plain POSIX
 * sockets. macAddress first picks a local IPv4 address with localIpv4, then searches every
 * interface for an entry with the same address text and returns that interface's hardware address.
 * adapterList builds one string map per non-loopback interface with firstIpv4 and dashedMac.
 * portIsFree binds and listens on a throwaway socket.
 */
#include "NetworkInfo.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <cstdio>

namespace NetworkInfo {
namespace {

constexpr size_t kMaxMacBytes = 127;
constexpr int kListenBacklog = 10;
constexpr int kMaxPort = 65535;
constexpr int kMacBytes = 6;

QHostAddress localIpv4() {
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isNull() && !address.isLoopback() &&
            address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address;
        }
    }
    return QHostAddress(QHostAddress::LocalHost);
}

QString firstIpv4(const QNetworkInterface& iface) {
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            return entry.ip().toString();
        }
    }
    return QStringLiteral("0.0.0.0");
}

// Qt gives "AA:BB:CC:DD:EE:FF"; the adapter table wants "aa-bb-cc-dd-ee-ff".
QString dashedMac(const QString& hardwareAddress) {
    // A part that is not hex or exceeds 0xff becomes 0, and any count other than six parts leaves
    // all six zero; e.g. an empty hardware address prints 00-00-00-00-00-00.
    unsigned int bytes[kMacBytes] = {};
    const QStringList parts = hardwareAddress.split(QLatin1Char(':'));
    if (parts.size() == kMacBytes) {
        for (int i = 0; i < kMacBytes; ++i) {
            bool ok = false;
            bytes[i] = parts.at(i).toUInt(&ok, 16);
            if (!ok || bytes[i] > 0xff) {
                bytes[i] = 0;
            }
        }
    }
    // Six two-digit fields and five dashes need 17 characters plus the NUL, well under 32.
    char text[32];
    std::snprintf(text, sizeof(text), "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return QString::fromLatin1(text);
}

}  // namespace

std::string macAddress() {
    const QString local = localIpv4().toString();
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                entry.ip().toString() == local) {
                return iface.hardwareAddress().toStdString().substr(0, kMaxMacBytes);
            }
        }
    }
    return std::string();
}

QList<QMap<QString, QString>> adapterList() {
    QList<QMap<QString, QString>> adapters;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        QMap<QString, QString> adapter;
        adapter.insert(QStringLiteral("Adapter Name"), iface.name());
        adapter.insert(QStringLiteral("Adapter Description"), iface.humanReadableName());
        adapter.insert(QStringLiteral("Ip Address"), firstIpv4(iface));
        adapter.insert(QStringLiteral("Mac Address"), dashedMac(iface.hardwareAddress()));
        adapters.append(adapter);
    }
    return adapters;
}

bool portIsFree(int port) {
    if (port < 1 || port > kMaxPort) {
        return false;
    }
    // SOCK_CLOEXEC keeps the probe socket from passing into a child started meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Lets connections of an earlier server in TIME_WAIT not count as use, as for any server
    // that binds the port next (Qt's included); a live listener still makes bind fail.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Both bind and listen must succeed; the socket is closed either way, so the answer says
    // nothing about the port a moment later.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      ::listen(fd, kListenBacklog) == 0;
    ::close(fd);
    return free;
}

}  // namespace NetworkInfo
