// extractZip: what a good archive installs, and that a refused archive writes nothing at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestZip.h"
#include "ZipExtract.h"

namespace {

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A placeholder for unreadable files makes a missing file fail a content check instead of
    // matching empty expected data.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_file(const QString& path, const QByteArray& data) {
    // Parent folders are created first. An ASSERT failure in this void helper returns only from
    // the helper, but the failure is still recorded.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class ZipExtract : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder with an installed "Old" plug-in, and the tests
    // compare the whole tree, so any stray write shows up.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        plugins = m_dir.filePath("base/plugins");
        archive = m_dir.filePath("archive.zip");
        write_file(plugins + "/Old/keep.txt", "old");
    }

    QTemporaryDir m_dir;
    QString plugins;
    QString archive;
};

TEST_F(ZipExtract, GoodArchiveInstallsItsLayoutAndLeavesNoStaging) {
    // The "./" prefix is dropped and the explicit folder entry merges with the files, so
    // everything lands under Demo; `installed` receives that top folder.
    ASSERT_TRUE(write_test_zip(archive, {{"Demo/", {}},
                                         {"Demo/PKSDemo.so", "library"},
                                         {"./Demo/sub/data.txt", "data"}}));
    QString why;
    QString installed;
    EXPECT_TRUE(extractZip(archive, plugins, &why, "Demo", &installed)) << qPrintable(why);
    EXPECT_EQ(installed, "Demo");
    EXPECT_EQ(tree_of(plugins),
              (QStringList{"Demo", "Demo/PKSDemo.so", "Demo/sub", "Demo/sub/data.txt", "Old",
                           "Old/keep.txt"}));
    EXPECT_EQ(read_file(plugins + "/Demo/PKSDemo.so"), "library");
    EXPECT_EQ(read_file(plugins + "/Demo/sub/data.txt"), "data");
}

TEST_F(ZipExtract, InstalledFolderIsStagedAsUpdateTwinNotOverwritten) {
    // Demo already exists, so the archive goes to Demo_update. Whatever was in Demo_update before
    // is removed, not merged.
    write_file(plugins + "/Demo/PKSDemo.so", "loaded library");
    write_file(plugins + "/Demo_update/stale.txt", "earlier staged update");
    ASSERT_TRUE(write_test_zip(archive, {{"Demo/PKSDemo.so", "new library"}}));

    EXPECT_TRUE(extractZip(archive, plugins));
    EXPECT_EQ(read_file(plugins + "/Demo/PKSDemo.so"), "loaded library");
    EXPECT_EQ(read_file(plugins + "/Demo_update/PKSDemo.so"), "new library");
    EXPECT_FALSE(QFile::exists(plugins + "/Demo_update/stale.txt"));
}

// Each archive is refused as a whole: the good entry before the bad one is not written either.
TEST_F(ZipExtract, RefusedArchivesWriteNothing) {
    // A sibling of the base folder; no case may ever create it.
    const QString outside = m_dir.filePath("outside");
    struct Case {
        const char* label;
        QList<TestZipEntry> entries;
        QString pluginFolder = {};  // as the store entry names it; empty offline
    };
    const QList<Case> cases = {
        {"parent entry", {{"Good/a.txt", "a"}, {"../escaped.txt", "x"}}},
        {"parent inside a path", {{"Good/a.txt", "a"}, {"Good/../../escaped.txt", "x"}}},
        {"backslash parent", {{"Good/a.txt", "a"}, {"Good\\..\\..\\escaped.txt", "x"}}},
        {"absolute entry", {{"Good/a.txt", "a"}, {outside + "/absolute.txt", "x"}}},
        {"drive letter", {{"Good/a.txt", "a"}, {"C:/escaped.txt", "x"}}},
        {"symbolic link", {{"Good/a.txt", "a"}, {"Good/link", outside.toUtf8(), true}}},
        {"only folders", {{"Good/", {}}, {"Good/sub/", {}}}},
        // An archive writes its own plug-in's folder and nothing else.
        {"top-level file", {{"Good/a.txt", "a"}, {"PKSOther.so", "x"}}},
        {"second top-level folder", {{"Good/a.txt", "a"}, {"Old/keep.txt", "replaced"}}},
        {"installed plug-in's staging twin", {{"Old_update/keep.txt", "replaced"}}},
        {"another plug-in's folder", {{"Old/keep.txt", "replaced"}}, "Good"},
        {"hidden folder", {{".unpacking-x/a.txt", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same archive path is rewritten for each case. Checking the whole tree afterwards
        // shows that Good/a.txt never reached disk, even though it comes before the bad entry.
        ASSERT_TRUE(write_test_zip(archive, c.entries));
        QString why;
        EXPECT_FALSE(extractZip(archive, plugins, &why, c.pluginFolder));
        // Every refusal must also give a reason.
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(tree_of(plugins), (QStringList{"Old", "Old/keep.txt"}));
        EXPECT_FALSE(QFile::exists(m_dir.filePath("base/escaped.txt")));
        EXPECT_FALSE(QFile::exists(m_dir.filePath("escaped.txt")));
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(outside + "/absolute.txt"));
    }
}

TEST_F(ZipExtract, DamagedOrOversizedArchivesAreRefused) {
    const QString good = m_dir.filePath("good.zip");
    // 64 KiB of a changing byte pattern, so that b.bin is a large entry with real content.
    QByteArray big(64 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    ASSERT_TRUE(write_test_zip(good, {{"Good/a.txt", "a"}, {"Good/b.bin", big}}));
    const QByteArray goodBytes = read_file(good);

    struct Case {
        const char* label;
        std::function<void()> make;
    };
    const QList<Case> cases = {
        {"not a zip", [&] { write_file(archive, "this is plain text, not an archive\n"); }},
        {"empty file", [&] { write_file(archive, {}); }},
        {"truncated", [&] { write_file(archive, goodBytes.left(goodBytes.size() / 2)); }},
        {"cut before its last bytes", [&] { write_file(archive, goodBytes.chopped(10)); }},
        {"declared 300 MiB",
         [&] {
             write_file(archive, goodBytes);
             // The patched entry is the first one, Good/a.txt, which holds 1 byte but now claims
             // 314572800. The next case claims 0, which is smaller than that byte.
             ASSERT_TRUE(declare_size(archive, 300u * 1024 * 1024));
         }},
        {"declared smaller than its content",
         [&] {
             write_file(archive, goodBytes);
             ASSERT_TRUE(declare_size(archive, 0));
         }},
        {"more than 10000 entries",
         [&] {
             QList<TestZipEntry> many;
             // `<=` runs kMaxEntries + 1 times, one empty entry over the limit.
             for (int i = 0; i <= ZipLimits::kMaxEntries; ++i)
                 many.append({QStringLiteral("Many/%1").arg(i), {}});
             ASSERT_TRUE(write_test_zip(archive, many));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The previous case's archive is removed first, so each case starts from nothing.
        QFile::remove(archive);
        c.make();
        EXPECT_FALSE(extractZip(archive, plugins));
        EXPECT_EQ(tree_of(plugins), (QStringList{"Old", "Old/keep.txt"}));
    }
    // The untouched archive itself is fine: the refusals above come from the damage.
    EXPECT_TRUE(extractZip(good, plugins));
    // The large entry comes out byte for byte, so the limits do not reject legitimate content.
    EXPECT_EQ(read_file(plugins + "/Good/b.bin"), big);
}

TEST_F(ZipExtract, MissingArchiveIsRefused) {
    // A path that was never created must fail without touching the plug-in folder.
    EXPECT_FALSE(extractZip(m_dir.filePath("nothing.zip"), plugins));
    EXPECT_EQ(tree_of(plugins), (QStringList{"Old", "Old/keep.txt"}));
}

}  // namespace
