// The manager with the real TZConfig, TZCommon and TZLog plug-ins: the start-up line in the
// real log file and the versioned configuration file in the real data folder.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "ICommon.h"
#include "ILog.h"
#include "TZManager.h"
#include "TestMain.h"
#include "TestPluginTree.h"

TEST(TZManagerWithRealServices, StartLineLandsInTheLogFileAndCountsTheHost) {
    TestPluginTree tree;
    ASSERT_TRUE(tree.add_real_services()) << "TZConfig, TZCommon and TZLog must be built";
    tree.add_pipeline();
    TestMain* main = new TestMain();

    main->start_plugins();

    const QString logFile = QString::fromUtf8(main->log_manager()->logFile());
    EXPECT_EQ(
        QFileInfo(logFile).absolutePath(),
        QFileInfo(QString::fromStdString(main->m_common->getAppLogPath())).absoluteFilePath());
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(logFile);
    const QString text = QString::fromUtf8(file.readAll());
    // Eight libraries and the host.
    EXPECT_EQ(main->manager()->plugins().size(), 9);
    EXPECT_TRUE(text.contains("INFOR")) << qPrintable(text);
    EXPECT_TRUE(text.contains("|init_plugins|")) << qPrintable(text);
    EXPECT_TRUE(text.contains("应用程序启动完成, 共加载模块 9项")) << qPrintable(text);
    // The host's init found no main window yet and said so.
    EXPECT_TRUE(text.contains("main window is empty .. big error ..")) << qPrintable(text);

    EXPECT_EQ(TZMain::config_file_path(main->m_common),
              QString::fromStdString(main->m_common->getAppDataPath()) + "/Kestrova3.5.6.ini");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(main->m_common->getAppDataPath()))
                    .absoluteFilePath()
                    .startsWith(tree.data_dir()));
}
