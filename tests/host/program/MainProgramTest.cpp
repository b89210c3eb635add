// The Kestrova program as a user runs it: a real process with its own options and plug-ins.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ICommon.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Returns the folder named by KESTROVA_APP_DIR, which holds the Kestrova binary and its tzbase
// folder; when the variable is unset the result is empty and the paths built from it begin with
// "/".
QString app_dir() {
    return qEnvironmentVariable("KESTROVA_APP_DIR");
}

// Starts the binary from app_dir() with the given arguments and environment, then waits up to 60
// s. On a timeout it kills the process and records a test failure, but it still returns what was
// read, so the caller's own checks can report the output. Both streams are read only after the
// process has ended.
ProgramRun run_kestrova(const QStringList& arguments,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(app_dir() + "/Kestrova", arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "Kestrova did not finish";
    }
    // A process killed after a timeout also ends with CrashExit, so crashed is true in that case
    // as well.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// True only when all three core service libraries exist under tzbase; tests that need the real
// services skip otherwise.
bool real_services_built() {
    for (const char* name : {"TZConfig.so", "TZCommon.so", "TZLog.so"})
        if (!QFileInfo::exists(app_dir() + "/tzbase/" + name))
            return false;
    return true;
}

}  // namespace

TEST(MainProgram, AnswersItsConsoleOptions) {
    // One console call: its arguments, the expected exit code, and substrings that stdout and
    // stderr must contain. An empty substring places no check on that stream.
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* inOut;
        const char* inErr;
    };
    const Case cases[] = {
        {{"--version"}, 0, "Kestrova 3.5.6\n", ""},
        {{"-v"}, 0, "Kestrova 3.5.6\n", ""},
        {{"--help"}, 0, "--list-modules", ""},
        {{"--no-such-option"}, 2, "", "Unknown option 'no-such-option'"},
        {{"stray"}, 2, "", "Unexpected argument 'stray'"},
    };
    for (const Case& c : cases) {
        // Tags every failure inside this loop with the argument list that caused it.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = run_kestrova(c.arguments);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.err);
        EXPECT_TRUE(run.out.contains(c.inOut)) << qPrintable(run.out);
        EXPECT_TRUE(run.err.contains(c.inErr)) << qPrintable(run.err);
    }
    // The loop only checks for a substring, so this call compares the whole stdout of --version
    // exactly, with nothing else printed.
    EXPECT_EQ(run_kestrova({"--version"}).out, "Kestrova 3.5.6\n");
}

TEST(MainProgram, EmptyCoreFoldersStopAtTheConfigCheck) {
    // The temporary root is deleted when the test ends. The three folders exist but hold no
    // libraries, so the config service cannot be found.
    QTemporaryDir root;
    for (const char* folder : {"tzbase", "kestrova", "ui"})
        QDir(root.path()).mkdir(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the program at the empty tree instead of its own folder.
    env.insert("KESTROVA_PLUGIN_ROOT", root.path());

    const ProgramRun run = run_kestrova({}, env);

    EXPECT_FALSE(run.crashed);
    // With no config plug-in the run must end normally with exit code 70 and must name both the
    // failed check and TZConfig on stderr.
    EXPECT_EQ(run.exitCode, 70);
    EXPECT_TRUE(run.err.contains("Kestrova: start-up check \"config\" failed"))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("TZConfig")) << qPrintable(run.err);
}

TEST(MainProgram, ListModulesShowsTheCorePluginsAndTheirFiles) {
    if (!real_services_built())
        GTEST_SKIP() << "TZConfig, TZCommon and TZLog are not built";

    // The program's own folder is the plug-in root: no override.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("KESTROVA_PLUGIN_ROOT");
    const ProgramRun run = run_kestrova({"--list-modules"}, env);

    ASSERT_FALSE(run.crashed) << qPrintable(run.err);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Only lines made of two spaces, a module name, white space and a location count as modules.
    // For example, "  TZLog    tzbase/" becomes "TZLog tzbase/", and header lines such as "Log
    // file: ..." are skipped.
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QStringList modules;
    for (const QString& line : lines) {
        const auto match = QRegularExpression("^  (\\S+)\\s+(\\S+)$").match(line);
        if (match.hasMatch())
            modules << match.captured(1) + ' ' + match.captured(2);
    }
    // The three services are expected to come from tzbase/, and TZMain is expected to be reported
    // as "(host)".
    for (const char* expected :
         {"TZCommon tzbase/", "TZConfig tzbase/", "TZLog tzbase/", "TZMain (host)"})
        EXPECT_TRUE(modules.contains(expected)) << expected << "\n" << qPrintable(run.out);

    const auto logMatch =
        QRegularExpression("^Log file: (.+)$", QRegularExpression::MultilineOption).match(run.out);
    const auto configMatch =
        QRegularExpression("^Config file: (.+)$", QRegularExpression::MultilineOption)
            .match(run.out);
    ASSERT_TRUE(logMatch.hasMatch()) << qPrintable(run.out);
    ASSERT_TRUE(configMatch.hasMatch()) << qPrintable(run.out);
    // The run inherits this process's environment, so the config and log paths printed are
    // expected under the same XDG_DATA_HOME.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_TRUE(configMatch.captured(1).endsWith("/Kestrova3.5.6.ini"));
    EXPECT_TRUE(configMatch.captured(1).startsWith(dataHome)) << qPrintable(run.out);

    QFile log(logMatch.captured(1));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << qPrintable(logMatch.captured(1));
    EXPECT_TRUE(log.fileName().startsWith(dataHome));
    // The start-up log line carries a module count, and it is built from the number of list lines
    // matched above. The listing and the log must therefore agree on how many modules were loaded.
    const QString expectedLine = QString("应用程序启动完成, 共加载模块 %1项").arg(modules.size());
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(expectedLine))
        << qPrintable(expectedLine);
}

TEST(MainProgram, SecondInstanceIsRefusedWithExitCodeZero) {
    if (!real_services_built())
        GTEST_SKIP() << "TZConfig, TZCommon and TZLog are not built";

    // This test process plays the first instance: it takes the instance lock through the real
    // common services, the same way the program does.
    QLibrary library(app_dir() + "/tzbase/TZCommon.so");
    ASSERT_TRUE(library.load()) << qPrintable(library.errorString());
    // Resolves the library's get_plugin_object entry point. The dynamic_cast below makes sure the
    // object it returns implements ICommon before it is used.
    auto factory = reinterpret_cast<GetPluginObjectFn>(library.resolve("get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    auto* common = dynamic_cast<ICommon*>(factory());
    ASSERT_NE(common, nullptr);
    // APP_NAME is set before the lock is taken, in the same order the program uses.
    common->setGlobalVar("APP_NAME", QVariant(QString("Kestrova")));
    // This process now holds the single-instance lock, so the program started below must find it
    // already taken.
    ASSERT_TRUE(common->check_single_exe("Kestrova"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("KESTROVA_PLUGIN_ROOT");
    const ProgramRun run = run_kestrova({}, env);

    EXPECT_FALSE(run.crashed);
    // A refused second instance still exits normally with 0 and reports itself on stderr.
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("  软件正在运行中...... ")) << qPrintable(run.err);
}
