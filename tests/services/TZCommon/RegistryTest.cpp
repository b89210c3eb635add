/*
 * Tests the common object's shared name-to-value registry through setGlobalVar and globalVar, and
 * the plug-in factory that hands out the object. Values are QVariants under exact names; a later
 * write replaces an earlier one, and an unset or null name reads as a null QVariant. Writers and
 * readers on several threads must never see a partly stored value.
 */
#include <QString>
#include <atomic>
#include <thread>
#include <vector>

#include "CommonFixture.h"
#include "CommonPlugin.h"
#include "IBase.h"

namespace {

using Plugin = CommonFixture;
using Registry = CommonFixture;

TEST_F(Plugin, FactoryHandsOutOneCommonThatIsAnICommon) {
    // The factory is looked up by symbol name, as a host would do; calling it twice must give the
    // same object the fixture already holds as common.
    auto factory = reinterpret_cast<GetPluginObjectFn>(CommonPlugin::resolve("get_plugin_object"));
    ASSERT_NE(factory, nullptr);
    IBase* first = factory();
    EXPECT_EQ(first, factory());
    EXPECT_EQ(dynamic_cast<ICommon*>(first), common);
    // The object answers no messages.
    EXPECT_EQ(first->recv_msg("RELEASE", nullptr), 0);
}

TEST_F(Registry, UnsetNameIsNullAndLaterValuesReplaceEarlierOnes) {
    EXPECT_TRUE(common->globalVar("Registry/value").isNull());
    common->setGlobalVar("Registry/value", 5);
    EXPECT_EQ(common->globalVar("Registry/value"), QVariant(5));
    common->setGlobalVar("Registry/value", QStringLiteral("x"));
    EXPECT_EQ(common->globalVar("Registry/value"), QVariant(QStringLiteral("x")));
    // Names are exact and case-sensitive.
    EXPECT_TRUE(common->globalVar("registry/value").isNull());
}

TEST_F(Registry, NullNamesAreIgnored) {
    common->setGlobalVar(nullptr, 1);
    EXPECT_TRUE(common->globalVar(nullptr).isNull());
}

// Several publishers and readers at once: every read sees a whole value that some writer stored,
// and every publisher's last value is what stays.
TEST_F(Registry, ConcurrentPublishersAndReadersSeeWholeValues) {
    // 4 writers make 20000 rounds each, so each writer's own name must end at 19999, and its last
    // extra name, made when i is a multiple of 1000, is /19000.
    constexpr int kWriters = 4;
    constexpr int kReaders = 4;
    constexpr int kRounds = 20000;
    std::atomic<bool> readersFailed{false};
    std::atomic<int> writersDone{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([this, w, &writersDone]() {
            const QByteArray ownName = "Registry/writer" + QByteArray::number(w);
            // Each writer stores 64 copies of its own letter, a to d, so a reader can tell a torn
            // or mixed value from a whole one.
            const QString text(64, QChar('a' + w));
            for (int i = 0; i < kRounds; ++i) {
                common->setGlobalVar(ownName.constData(), i);
                common->setGlobalVar("Registry/shared", text);
                // New names make the map grow while others read it.
                if (i % 1000 == 0) {
                    common->setGlobalVar((ownName + "/" + QByteArray::number(i)).constData(), i);
                }
            }
            ++writersDone;
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([this, &readersFailed, &writersDone]() {
            // Readers keep polling until all four writers have counted themselves done; a null
            // read only means no writer has stored the shared name yet.
            while (writersDone.load() < kWriters) {
                const QVariant value = common->globalVar("Registry/shared");
                if (value.isNull()) {
                    continue;
                }
                const QString text = value.toString();
                if (text.size() != 64 || text.count(text.at(0)) != 64) {
                    readersFailed = true;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_FALSE(readersFailed.load());
    for (int w = 0; w < kWriters; ++w) {
        const QByteArray ownName = "Registry/writer" + QByteArray::number(w);
        EXPECT_EQ(common->globalVar(ownName.constData()), QVariant(kRounds - 1)) << w;
        EXPECT_EQ(common->globalVar((ownName + "/19000").constData()), QVariant(19000)) << w;
    }
}

}  // namespace
