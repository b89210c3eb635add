#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "CommonFixture.h"

namespace {

// A second copy of this binary holding (or trying to hold) a lock; ends when its input closes.
class LockHolder {
public:
    explicit LockHolder(const char* name) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--hold-lock"), QString::fromUtf8(name)});
    }
    ~LockHolder() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }

    // "held", "refused", or what went wrong.
    QString answer() {
        if (!m_process.waitForStarted(10000)) {
            return QStringLiteral("not started");
        }
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000)) {
                return QStringLiteral("no answer: ") +
                       QString::fromUtf8(m_process.readAllStandardError());
            }
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Ends the holder the hard way, as a crash would: its lock file stays behind.
    void kill() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

using SingleInstance = CommonFixture;

TEST_F(SingleInstance, ALiveHolderKeepsOthersOutAndADeadOnesLockIsTakenOver) {
    const char* name = "KestrovaLockTest";
    LockHolder holder(name);
    ASSERT_EQ(holder.answer(), QStringLiteral("held"));
    EXPECT_FALSE(common->check_single_exe(name));

    holder.kill();
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                                  QStringLiteral("/KestrovaLockTest.lock")));
    EXPECT_TRUE(common->check_single_exe(name));

    // Now this process holds it, for as long as it runs.
    LockHolder latecomer(name);
    EXPECT_EQ(latecomer.answer(), QStringLiteral("refused"));
}

TEST_F(SingleInstance, ANameIsHeldOncePerProcessToo) {
    EXPECT_TRUE(common->check_single_exe("KestrovaTwice"));
    EXPECT_FALSE(common->check_single_exe("KestrovaTwice"));
    EXPECT_TRUE(common->check_single_exe("KestrovaOther"));
}

TEST_F(SingleInstance, TheLockFileStaysInTheRuntimeFolder) {
    EXPECT_TRUE(common->check_single_exe("../escape/attempt"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_TRUE(QFileInfo::exists(runtime + QStringLiteral("/.._escape_attempt.lock")));
    EXPECT_FALSE(QFileInfo::exists(runtime + QStringLiteral("/../escape")));
}

}  // namespace
