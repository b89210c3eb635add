// Sonbridge without a usable sound server: the factory fails cleanly, within its bound.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "Sonbridge.h"

namespace {

TEST(SonbridgeNoServer, MissingServerMakesNoObjectAndSaysWhy) {
    QTemporaryDir dir;
    const std::string server = "unix:" + dir.path().toStdString() + "/nobody-here";
    setenv("PULSE_SERVER", server.c_str(), 1);
    EXPECT_EQ(CreateSonbridgeAudio(), nullptr);
    EXPECT_NE(std::string(SonbridgeLastError()).find("no sound server"), std::string::npos)
        << SonbridgeLastError();
}

TEST(SonbridgeNoServer, SilentServerDoesNotHangTheFactory) {
    // A socket that accepts connections into its backlog but never answers.
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/silent";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);

    EXPECT_EQ(CreateSonbridgeAudio(), nullptr);
    EXPECT_STRNE(SonbridgeLastError(), "");
    close(fd);
}

}  // namespace
