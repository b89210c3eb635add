#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include "WidgetProbeClient.h"

// One run of the real program (the build tree's app/Kestrova with every plug-in) on a given
// display and sound server, with a home, data and runtime folders of its own and the widget
// probe preloaded. Killed by its PID when the object goes. Used from the test thread only.
class GuiProgram {
public:
    GuiProgram(const QString& display, const QProcessEnvironment& sound);
    ~GuiProgram();
    GuiProgram(const GuiProgram&) = delete;
    GuiProgram& operator=(const GuiProgram&) = delete;

    // A setting the user saved in an earlier run ("Group/key"); call before start().
    void seed(const QString& key, const QVariant& value);
    // Command-line options for the next start().
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }
    bool start();
    bool running() const { return m_process.state() == QProcess::Running; }
    // Everything the program wrote to stderr so far.
    QString errorText() const;
    // How the program ended ("exit code 0", "crashed"), or "running".
    QString exitText() const;
    // Where each thread of the running program is: gdb's backtraces where gdb is installed,
    // else each thread's name and kernel wait channel. For a program that stopped answering.
    QString threadsReport() const;

    QString home() const { return m_root.filePath("home"); }
    // Everything of this run lies below it; the runtime folder ($XDG_RUNTIME_DIR) is inside.
    QString root() const { return m_root.path(); }
    QString runtimeFolder() const { return m_root.filePath("runtime"); }
    // The program's data folder ($XDG_DATA_HOME/Kestrova): settings, hotkey.cfg, log.
    QString dataFolder() const { return m_root.filePath("data/Kestrova"); }
    QString iniFile() const { return dataFolder() + "/Kestrova3.5.6.ini"; }
    const WidgetProbeClient& probe() const { return m_probe; }

private:
    QTemporaryDir m_root;
    QString m_display;
    QProcessEnvironment m_sound;
    QProcess m_process;
    WidgetProbeClient m_probe;
    QStringList m_arguments;
};
