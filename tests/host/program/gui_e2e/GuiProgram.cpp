/*
 * Runs the program as a child process confined to folders below a temporary root. The constructor
 * builds that folder tree. seed() writes settings into the INI file before start(), and start()
 * points the display, the XDG folders, the temporary folder, sound and the preloaded widget probe
 * at that tree before launching the binary. errorText and exitText read back the stderr file and
 * the process state. threadsReport describes a program that stopped answering. The destructor ends
 * the process, going from SIGTERM to SIGKILL.
 */
#include "GuiProgram.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

GuiProgram::GuiProgram(const QString& display, const QProcessEnvironment& sound)
    : m_display(display), m_sound(sound), m_probe(m_root.filePath("probe")) {
    // mkpath also creates the parent "data", so the data folder exists before seed() writes the
    // INI there.
    for (const char* folder : {"home", "data/Kestrova", "config", "cache", "tmp", "work"})
        QDir(m_root.path()).mkpath(folder);
    // Owner-only access (0700) is the mode the XDG base directory rules ask of $XDG_RUNTIME_DIR.
    QDir(m_root.path()).mkdir("runtime");
    QFile::setPermissions(m_root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

GuiProgram::~GuiProgram() {
    // A program that was never started or has already ended needs no signal.
    if (m_process.state() == QProcess::NotRunning)
        return;
    const auto pid = static_cast<pid_t>(m_process.processId());
    ::kill(pid, SIGTERM);
    // SIGTERM lets the program shut down on its own; SIGKILL follows only after 5 s without an
    // exit.
    if (!m_process.waitForFinished(5000)) {
        ::kill(pid, SIGKILL);
        m_process.waitForFinished(5000);
    }
}

void GuiProgram::seed(const QString& key, const QVariant& value) {
    // QSettings writes the file when this object is destroyed at the end of the call, so each
    // seeded value is on disk before start().
    QSettings ini(iniFile(), QSettings::IniFormat);
    ini.setValue(key, value);
}

bool GuiProgram::start() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing WAYLAND_DISPLAY and forcing the xcb platform keeps the program on the test's X
    // server even when the tests run inside a Wayland session.
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", m_display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The cases look for the Chinese texts of the code, which any other language translates.
    environment.insert("LANGUAGE", "zh_CN");
    environment.insert("HOME", home());
    environment.insert("XDG_DATA_HOME", m_root.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", m_root.filePath("config"));
    environment.insert("XDG_CACHE_HOME", m_root.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
    environment.insert("TMPDIR", m_root.filePath("tmp"));
    // Inserted after the defaults, the sound server's variables override any of the same name.
    environment.insert(m_sound);
    environment.insert("LD_PRELOAD", QStringLiteral(KESTROVA_WIDGET_PROBE_LIBRARY));
    environment.insert("KESTROVA_WIDGET_PROBE", m_root.filePath("probe"));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_root.filePath("work"));
    // Files, not pipes: nobody reads a pipe while a test waits, and a full one would stall it.
    m_process.setStandardOutputFile(m_root.filePath("stdout.txt"));
    m_process.setStandardErrorFile(m_root.filePath("stderr.txt"));
    m_process.start(qEnvironmentVariable("KESTROVA_APP_DIR") + "/Kestrova", m_arguments);
    // This confirms only that the process was created; launch() in GuiTest waits for the window.
    return m_process.waitForStarted(20000);
}

QString GuiProgram::errorText() const {
    QFile file(m_root.filePath("stderr.txt"));
    // Before start() the file does not exist and the result is empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString GuiProgram::exitText() const {
    if (running())
        return QStringLiteral("running");
    // On a crash the exit code means nothing, so the status is checked first.
    if (m_process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed");
    return QStringLiteral("exit code %1").arg(m_process.exitCode());
}

QString GuiProgram::threadsReport() const {
    if (!running())
        return QString();
    const QString pid = QString::number(m_process.processId());
    if (!QStandardPaths::findExecutable("gdb").isEmpty()) {
        QProcess gdb;
        gdb.start("gdb", {"-p", pid, "-batch", "-nx", "-ex", "thread apply all bt 12"});
        if (gdb.waitForFinished(60000))
            return QString::fromUtf8(gdb.readAllStandardOutput());
        // A gdb that hangs past 60 s is killed and the /proc account is used instead.
        gdb.kill();
        gdb.waitForFinished(5000);
    }
    QString report;
    const QDir tasks("/proc/" + pid + "/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + "/comm")), channel(tasks.filePath(task + "/wchan"));
        // A thread that ends between listing and reading leaves its files unopened, and its name
        // and channel come out empty.
        name.open(QIODevice::ReadOnly);
        channel.open(QIODevice::ReadOnly);
        report += QStringLiteral("%1 %2: %3\n")
                      .arg(task, QString::fromUtf8(name.readAll()).trimmed(),
                           QString::fromUtf8(channel.readAll()));
    }
    return report;
}
