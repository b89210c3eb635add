// The real program with every plug-in of the build tree, on a private X server, started in an
// English and in a Chinese locale. A probe plug-in in the optional plug-in folder reports what
// the widgets show from inside the process: the control bar's start button, the status text the
// bar sends to the status bar over the bus, and the button of an optional plug-in (the text
// watermark) that translates through the program's translator.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "XvfbServer.h"

namespace {

QString app_dir() {
    return qEnvironmentVariable("KESTROVA_APP_DIR");
}

bool copy_into(const QString& from, const QString& folder) {
    QDir().mkpath(folder);
    return QFile::copy(from, folder + '/' + QFileInfo(from).fileName());
}

// "<object name>" -> text, from the probe's file.
QMap<QString, QString> read_texts(const QString& path) {
    QMap<QString, QString> texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            texts.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return texts;
}

struct LanguageCase {
    const char* lang;
    const char* startButton;
    const char* readyState;
    const char* watermarkButton;
};

class ProgramLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_program.processId()), SIGKILL);
            m_program.waitForFinished(10000);
        }
    }

    XvfbServer m_x;
    QTemporaryDir m_root;
    QProcess m_program;
};

}  // namespace

TEST_P(ProgramLanguageTest, WidgetsShowTheLanguageOfTheLocale) {
    const LanguageCase& c = GetParam();
    ASSERT_TRUE(QFile::exists(app_dir() + "/ui/KSControlBar.so")) << "the plug-ins are not built";
    ASSERT_TRUE(m_x.started()) << "Xvfb did not start";

    const QString plugins = m_root.filePath("data/Kestrova/plugins");
    ASSERT_TRUE(copy_into(QStringLiteral(WIDGET_TEXT_PROBE_SO), plugins + "/probe"));
    ASSERT_TRUE(copy_into(QStringLiteral(PKS_TEXT_ITEM_SO), plugins + "/PKSTextItem"));
    QDir(m_root.path()).mkpath("work");
    QDir(m_root.path()).mkpath("runtime");
    QFile::setPermissions(m_root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The locale as a user's session sets it; nothing else may name a language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert("LANG", QString::fromLatin1(c.lang));
    env.insert("DISPLAY", QString::fromStdString(m_x.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_DATA_HOME", m_root.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
    // No sound server: the program runs on without one, and stays off the machine's own.
    env.insert("PULSE_SERVER", "unix:/nonexistent/kestrova-no-sound-server");
    const QString probeFile = m_root.filePath("texts.txt");
    env.insert("KESTROVA_PROBE_FILE", probeFile);
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_root.filePath("work"));
    m_program.start(app_dir() + "/Kestrova", {});
    ASSERT_TRUE(m_program.waitForStarted(10000));

    // Generous: the whole plug-in tree loads on a shared machine. The status text arrives
    // through a queued call, so the wait is for the final texts, not for the first report.
    QMap<QString, QString> texts;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 90000 && m_program.state() == QProcess::Running) {
        texts = read_texts(probeFile);
        if (texts.value("tb_start_pause") == QString::fromUtf8(c.startButton) &&
            texts.value("lb_state") == QString::fromUtf8(c.readyState) &&
            texts.value("tb_text_watermark") == QString::fromUtf8(c.watermarkButton))
            break;
        QThread::msleep(200);
    }
    ASSERT_EQ(m_program.state(), QProcess::Running)
        << m_program.readAllStandardError().toStdString();
    EXPECT_EQ(texts.value("tb_start_pause").toStdString(), c.startButton);
    EXPECT_EQ(texts.value("lb_state").toStdString(), c.readyState);
    EXPECT_EQ(texts.value("tb_text_watermark").toStdString(), c.watermarkButton);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ProgramLanguageTest,
    ::testing::Values(LanguageCase{"en_US.UTF-8", "Start", "Ready...", "Watermark"},
                      LanguageCase{"zh_CN.UTF-8", "开始", "已经准备就绪...", "水印"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
        return std::string(info.param.lang).substr(0, 5);
    });
