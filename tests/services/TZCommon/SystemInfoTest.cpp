/*
 * Checks the system queries of the common object in a console process: the process map and
 * executable checks, host and user names, network adapter formats, TCP port availability, the
 * is_xp, is_win7 and is_win10 checks, and screen geometry. Tests make their own helper processes,
 * links and listeners and compare what the object reports against Qt's own view of the same thing.
 */
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <string>

#include "CommonFixture.h"

namespace {

using SystemInfo = CommonFixture;
using SystemInfoProcesses = CommonFixture;
using Ports = CommonFixture;
using Screen = CommonFixture;

TEST_F(SystemInfoProcesses, TheMapNamesThisAndOtherRunningProcesses) {
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(10000));
    const int sleeperPid = static_cast<int>(sleeper.processId());

    // The snapshot is taken while sleep still runs; keys are process ids and values bare file
    // names, compared against this binary's name and sleep.
    const std::map<int, std::string> processes = common->getProcessMap();
    sleeper.kill();
    sleeper.waitForFinished(10000);

    const std::string self =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    ASSERT_EQ(processes.count(::getpid()), 1u);
    EXPECT_EQ(processes.at(::getpid()), self);
    ASSERT_EQ(processes.count(sleeperPid), 1u);
    EXPECT_EQ(processes.at(sleeperPid), "sleep");
}

TEST_F(SystemInfoProcesses, AnExecutableIsRunningWhenSomeProcessRunsThatFile) {
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(common->is_exe_running(self.toUtf8().constData()));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Another name for the same file counts; a copy nobody runs does not.
    const QString alias = dir.filePath(QStringLiteral("alias"));
    ASSERT_TRUE(QFile::link(self, alias));
    EXPECT_TRUE(common->is_exe_running(alias.toUtf8().constData()));
    const QString copy = dir.filePath(QStringLiteral("idle-copy"));
    ASSERT_TRUE(QFile::copy(self, copy));
    EXPECT_FALSE(common->is_exe_running(copy.toUtf8().constData()));
}

TEST_F(SystemInfoProcesses, AMissingExecutableIsReportedAndNotRunning) {
    const std::string missing = "/nonexistent/Updrover";
    ::testing::internal::CaptureStderr();
    const bool running = common->is_exe_running(missing.c_str());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(running);
    // The message must be exactly this line, with the path as given and a newline.
    EXPECT_EQ(said, "exe file not exist: " + missing + "\n");
}

TEST_F(SystemInfo, NamesOfMachineAndUser) {
    EXPECT_EQ(common->getComputerName(), QSysInfo::machineHostName().toStdString());
    if (::getuid() == 0) {
        EXPECT_EQ(common->getUserName(), "root");
    } else {
        EXPECT_FALSE(common->getUserName().empty());
    }
}

TEST_F(SystemInfo, AdaptersAndMacAddressesHaveTheirFormats) {
    const QRegularExpression qtMac(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"));
    const QString mac = QString::fromStdString(common->getMacAddr());
    // An empty MAC is accepted; otherwise it must be six uppercase hex pairs joined by colons,
    // while each adapter's MAC below uses lowercase pairs joined by dashes.
    EXPECT_TRUE(mac.isEmpty() || qtMac.match(mac).hasMatch()) << mac.toStdString();

    const QRegularExpression dashedMac(QStringLiteral("^([0-9a-f]{2}-){5}[0-9a-f]{2}$"));
    const QRegularExpression ipv4(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    for (const auto& adapter : common->geNetAdapterList()) {
        const QString name = adapter.value(QStringLiteral("Adapter Name"));
        EXPECT_FALSE(name.isEmpty());
        // The loopback adapter must be left out of the list.
        EXPECT_NE(name, QStringLiteral("lo"));
        EXPECT_TRUE(adapter.contains(QStringLiteral("Adapter Description"))) << name.toStdString();
        EXPECT_TRUE(ipv4.match(adapter.value(QStringLiteral("Ip Address"))).hasMatch())
            << name.toStdString();
        EXPECT_TRUE(dashedMac.match(adapter.value(QStringLiteral("Mac Address"))).hasMatch())
            << name.toStdString();
    }
}

TEST_F(SystemInfo, NoWindowsVersionIsCurrent) {
    EXPECT_FALSE(common->is_xp());
    EXPECT_FALSE(common->is_win7());
    EXPECT_FALSE(common->is_win10());
}

TEST_F(Ports, APortWithAListenerIsTakenOnAnyAddress) {
    const QHostAddress listenOn[] = {QHostAddress(QHostAddress::Any),
                                     QHostAddress(QHostAddress::AnyIPv4),
                                     QHostAddress(QHostAddress::LocalHost)};
    for (const QHostAddress& address : listenOn) {
        QTcpServer server;
        // Port 0 lets the system choose a free port, which the listener then holds on the any,
        // any-IPv4 or loopback address.
        ASSERT_TRUE(server.listen(address, 0)) << address.toString().toStdString();
        EXPECT_FALSE(common->checkPortIsOk(server.serverPort()))
            << address.toString().toStdString();
    }
}

TEST_F(Ports, AFreePortIsOkAndStaysFree) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::AnyIPv4, 0));
    const quint16 port = probe.serverPort();
    // The probe only finds a free port number; closing it before the check leaves that port free.
    probe.close();
    EXPECT_TRUE(common->checkPortIsOk(port));
    // The check closed its socket again, so the port can be checked and used once more.
    EXPECT_TRUE(common->checkPortIsOk(port));
    QTcpServer user;
    EXPECT_TRUE(user.listen(QHostAddress::AnyIPv4, port));
}

TEST_F(Ports, PortsOutsideTheValidRangeAreNeverOk) {
    // Values below 1 or above 65535 are all reported as not OK.
    for (int port : {-1, 0, 65536, 70000}) {
        EXPECT_FALSE(common->checkPortIsOk(port)) << port;
    }
}

TEST_F(Screen, AConsoleProcessHasNoScreens) {
    // This binary creates no QGuiApplication, so both rects are null and the count is zero.
    EXPECT_TRUE(common->screenRect().isNull());
    EXPECT_TRUE(common->deskRect().isNull());
    EXPECT_EQ(common->screenNum(), 0);
}

}  // namespace
