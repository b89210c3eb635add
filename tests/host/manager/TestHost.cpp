/*
 * Builds a complete host on fixture plug-ins and supplies helpers for window tests: a recorder for
 * message boxes, a fake upgrader script and a bounded run of the application loop. TestHost fills
 * the tree, builds the TestMain, runs the caller's hook, then builds the MainWindow, and wraps the
 * window in a skin only when a skin manager was loaded. BoxRecorder swaps in its own presenter for
 * its lifetime and puts the previous one back when destroyed.
 */
#include "TestHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include "ISkinManager.h"
#include "Journal.h"
#include "MainWindow.h"
#include "TZManager.h"
#include "TZNotification.h"
#include "TestMain.h"
#include "TestPluginTree.h"

TestHost::TestHost(TestPluginTree& tree, void (*before_window)(TestMain*), bool withSkin) {
    tree.add_fake_services();
    tree.add_pipeline();
    tree.add_window_plugins();
    if (!withSkin)
        QFile::remove(tree.app_dir() + QStringLiteral("/ui/TZSkin.so"));
    main = new TestMain();
    // The hook runs before the window exists, so any globals it sets are already in place when
    // MainWindow's constructor reads them.
    if (before_window)
        before_window(main);
    window = new MainWindow(nullptr, main);
    if (ISkinManager* skins = main->manager()->get_skin_manager()) {
        skin = skins->skin_widget(window);
        window->read_mini_state();
    }
}

TestHost::~TestHost() {
    TZNotification::instance()->disconnect(window);
    // The window is only hidden, never deleted, because plug-in widgets live inside it.
    outer()->hide();
}

QWidget* TestHost::outer() const {
    return window->window();
}

BoxRecorder::BoxRecorder() {
    m_old = HostMessageBox::set_presenter([this](const QString& text) {
        m_texts << text;
        m_threads << QThread::currentThread();
        Journal::record(QStringLiteral("box"), text);
    });
}

BoxRecorder::~BoxRecorder() {
    HostMessageBox::set_presenter(std::move(m_old));
}

bool write_fake_upgrader(const QString& dataDir, const QString& seen) {
    QFile script(dataDir + "/Updrover");
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // The script writes to "<seen>.part" and then renames it, so a test polling for `seen` never
    // reads a half-written list.
    script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + seen + ".part'; mv '" + seen +
                  ".part' '" + seen + "'\n")
                     .toUtf8());
    script.close();
    return script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

int run_until_exit() {
    QTimer safety;
    safety.setSingleShot(true);
    // If nothing ends the loop within 10 s, the timer exits it with 99, so a hung test fails
    // instead of blocking.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety.start(10000);
    return QCoreApplication::exec();
}
