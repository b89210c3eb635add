// The real program with an optional plug-in built against another interface version in the
// user's plug-in folder: it is skipped (before anything in it is called: see the host's unit
// test), the log and the box name it, and the program starts and works: its window comes up, and
// it ends normally once the box is answered.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "ProgramFiles.h"
#include "PulseServer.h"
#include "RealProgram.h"
#include "XvfbEnvironment.h"

namespace {

TEST(InterfaceVersion, RealProgramSkipsAPluginOfAnotherVersionAndStarts) {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    const QString folder = data + QStringLiteral("/Kestrova/plugins/PKSOld");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The data folder is shared with the other tests of this program: gone again in every case.
    const std::unique_ptr<const QString, void (*)(const QString*)> cleanup(
        &folder, [](const QString* path) { QDir(*path).removeRecursively(); });
    ASSERT_TRUE(QFile::copy(QStringLiteral(PKS_TEXT_ITEM_OTHER_VERSION_SO), folder + "/PKSOld.so"));

    PulseServer sound;
    ASSERT_TRUE(sound.running()) << sound.error().toStdString();
    sound.exportEnvironment();
    RealProgram program(QString::fromStdString(XvfbEnvironment::server()->display()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(RealProgram::poll_until(
        [&] {
            return program_log(data).contains(QStringLiteral("应用程序启动完成")) &&
                   !program.window_id().isEmpty();
        },
        60000))
        << qPrintable(program_log(data)) << qPrintable(program.output());

    const QString log = program_log(data);
    EXPECT_TRUE(log.contains(QStringLiteral("plug-in skipped: PKSOld (") + folder +
                             QStringLiteral("/PKSOld.so) was built for interface version 2; this "
                                            "program needs version 1")))
        << qPrintable(log);
    EXPECT_TRUE(RealProgram::poll_until(
        [&] {
            return program.output().contains(
                QStringLiteral("以下插件与本程序的插件接口版本不符，未加载：PKSOld"));
        },
        20000))
        << qPrintable(program.output());
    // The box is on the screen; once answered, the program goes on and ends normally.
    const QStringList box{QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("Ombrel")};
    ASSERT_TRUE(RealProgram::poll_until([&] { return program.xdotool(box); }, 20000))
        << "no box on the screen: " << qPrintable(program.tool_error());
    EXPECT_TRUE(RealProgram::poll_until(
        [&] {
            program.xdotool(box + QStringList{QStringLiteral("windowfocus"),
                                              QStringLiteral("--sync"), QStringLiteral("key"),
                                              QStringLiteral("Return")});
            return !program.xdotool(box);
        },
        20000))
        << "the box did not go: " << qPrintable(program.tool_error());
    ASSERT_TRUE(program.click_close_button());
    ASSERT_TRUE(program.wait_finished(30000)) << "did not end after its close button";
    EXPECT_EQ(program.exit_code(), 0) << qPrintable(program.output());
}

}  // namespace
