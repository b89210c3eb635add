#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

#include "HostMessageBox.h"
#include "WaitUntil.h"

class ISkin;
class MainWindow;
class QWidget;
class TestMain;
class TestPluginTree;

// A host as main() builds it, on fixture plug-ins: main object, main window, the window wrapped
// by the (fixture) skin. Global variables a test sets through `before_window` are in place when
// the window is built. The window is never deleted (plug-in widgets live in it); the destructor
// only cuts it off from the process-wide relay, so later tests do not reach it.
class TestHost {
public:
    explicit TestHost(TestPluginTree& tree, void (*before_window)(TestMain*) = nullptr,
                      bool withSkin = true);
    ~TestHost();

    TestMain* main = nullptr;
    MainWindow* window = nullptr;
    ISkin* skin = nullptr;
    QWidget* outer() const;
};

// Host boxes recorded instead of shown: "box <text>" in the Journal, with the thread they ran on.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();

    QStringList texts() const { return m_texts; }
    QList<QThread*> threads() const { return m_threads; }

private:
    HostMessageBox::Presenter m_old;
    QStringList m_texts;
    QList<QThread*> m_threads;
};

// Writes an executable "<data>/Updrover" that records its arguments, one a line, in `seen`
// (written whole, then renamed); false when it could not be written.
bool write_fake_upgrader(const QString& dataDir, const QString& seen);

// Runs the application's own loop, as the program does: 0 when the window's exit came, 99 when
// it did not in time. (A nested QEventLoop would not do: after one application exit, Qt ends
// every later nested loop at once until the application loop runs again.)
int run_until_exit();
