/*
 * Checks ICommon's makeDirs, deleteDir, removeDir and moveDir on real files in a scratch folder.
 * Each test builds its trees through the fixture's helpers, which take paths relative to that
 * folder. An "outside" folder holding keep.txt sits beside every tree. Tests point links at it,
 * and expectOutsideIntact confirms that no operation followed a link out of its tree.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CommonFixture.h"

namespace {

// A scratch folder per test, with an "outside" folder next to the trees under test, so links
// leading out of a tree can be checked for damage.
class DirToolsTest : public CommonFixture {
protected:
    // The base SetUp runs first, so a test also fails when the plug-in cannot be loaded; keep.txt
    // is written afresh for every test.
    void SetUp() override {
        CommonFixture::SetUp();
        ASSERT_TRUE(m_scratch.isValid());
        ASSERT_TRUE(QDir().mkpath(path("outside")));
        write("outside/keep.txt", "outside");
    }

    QString path(const QString& relative) const { return m_scratch.filePath(relative); }

    // Parent folders are made first, so a nested path such as "tree/sub/deeper/file.bin" can be
    // written in one call; a failed mkpath shows up as the failed open.
    void write(const QString& relative, const QByteArray& content) {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
        file.write(content);
    }

    QByteArray read(const QString& relative) const {
        QFile file(path(relative));
        // A missing file reads as "<missing>" rather than as empty bytes, so EXPECT_EQ tells a
        // lost file from an emptied one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void link(const QString& target, const QString& relativeLink) {
        ASSERT_TRUE(QFile::link(path(target), path(relativeLink))) << relativeLink.toStdString();
    }

    bool exists(const QString& relative) const {
        const QFileInfo info(path(relative));
        // QFileInfo::exists follows links, so a dangling link would count as absent without the
        // isSymLink check.
        return info.exists() || info.isSymLink();
    }

    void expectOutsideIntact() { EXPECT_EQ(read("outside/keep.txt"), QByteArray("outside")); }

    // QTemporaryDir replaces XXXXXX with a unique name and removes the whole folder when the
    // fixture is destroyed.
    QTemporaryDir m_scratch{QDir::currentPath() + QStringLiteral("/dirtools-XXXXXX")};
};

using DirToolsMakeDirs = DirToolsTest;
using DirToolsDelete = DirToolsTest;
using DirToolsRemove = DirToolsTest;
using DirToolsMove = DirToolsTest;

TEST_F(DirToolsMakeDirs, CreatesEveryMissingFolder) {
    ASSERT_TRUE(QDir().mkpath(path("a")));
    EXPECT_TRUE(common->makeDirs(path("a/b/c")));
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());

    // Empty parts (doubled or trailing "/") are skipped.
    EXPECT_TRUE(common->makeDirs(path("x//y/")));
    EXPECT_TRUE(QFileInfo(path("x/y")).isDir());

    // Existing folders are fine.
    EXPECT_TRUE(common->makeDirs(path("a/b/c")));
}

TEST_F(DirToolsMakeDirs, RelativePathsMakeTheirFirstFolderToo) {
    const QString saved = QDir::currentPath();
    // The working folder is restored before any expectation runs, so a failure here cannot leave
    // later tests in the scratch folder.
    ASSERT_TRUE(QDir::setCurrent(m_scratch.path()));
    const bool made = common->makeDirs(QStringLiteral("first/second"));
    QDir::setCurrent(saved);
    EXPECT_TRUE(made);
    EXPECT_TRUE(QFileInfo(path("first/second")).isDir());
}

TEST_F(DirToolsMakeDirs, StopsAtTheFirstFolderThatCannotBeMade) {
    write("a/file", "x");
    // "a/file" is a regular file, so "a/file/b" cannot be made; the next checks confirm nothing
    // was created under it and the file kept its content.
    EXPECT_FALSE(common->makeDirs(path("a/file/b/c")));
    EXPECT_FALSE(exists("a/file/b"));
    EXPECT_EQ(read("a/file"), QByteArray("x"));
}

TEST_F(DirToolsDelete, MissingFolderCountsAsDeleted) {
    EXPECT_TRUE(common->deleteDir(path("never-made")));
}

TEST_F(DirToolsDelete, RemovesReadOnlyHiddenAndNestedEntries) {
    write("tree/plain.txt", "1");
    write("tree/.hidden", "2");
    write("tree/sub/deeper/file.bin", "3");
    write("tree/locked.txt", "4");
    // The read-only file and the "deeper" folder without write permission both resist plain
    // removal, yet deleteDir must still report success.
    ASSERT_TRUE(QFile::setPermissions(path("tree/locked.txt"), QFileDevice::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(path("tree/sub/deeper"),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    EXPECT_TRUE(common->deleteDir(path("tree")));
    EXPECT_FALSE(exists("tree"));
}

TEST_F(DirToolsDelete, LinksAreRemovedNotFollowed) {
    write("tree/file.txt", "1");
    // keep.txt is made read-only here so that the check at the end can show deleteDir never
    // reached it through the link and changed its permissions.
    ASSERT_TRUE(QFile::setPermissions(path("outside/keep.txt"), QFileDevice::ReadOwner));
    link("outside", "tree/to-folder");
    link("outside/keep.txt", "tree/to-file");
    // The link's target does not exist, so the link is dangling; deleteDir must remove it all the
    // same.
    link("outside/not-there", "tree/dangling");

    EXPECT_TRUE(common->deleteDir(path("tree")));
    EXPECT_FALSE(exists("tree"));
    expectOutsideIntact();
    // Not even the outside file's permissions changed.
    EXPECT_EQ(QFile::permissions(path("outside/keep.txt")) & QFileDevice::WriteOwner, 0);
}

TEST_F(DirToolsDelete, AFolderLinkGivenAsThePathLosesOnlyTheLink) {
    // "alias" is a link to the outside folder; deleteDir removes the link and leaves the folder it
    // points to in place.
    link("outside", "alias");
    EXPECT_TRUE(common->deleteDir(path("alias")));
    EXPECT_FALSE(exists("alias"));
    expectOutsideIntact();
}

TEST_F(DirToolsRemove, EmptiesNestedFoldersButKeepsTheFolder) {
    write("tree/a.txt", "1");
    write("tree/.hidden", "2");
    write("tree/sub/b.txt", "3");
    write("tree/sub/deeper/c.txt", "4");
    ASSERT_TRUE(QDir().mkpath(path("tree/empty")));

    EXPECT_TRUE(common->removeDir(path("tree")));
    EXPECT_TRUE(QFileInfo(path("tree")).isDir());
    // Hidden and System are included so that leftover dot files or links would make the folder
    // count as not empty.
    EXPECT_TRUE(
        QDir(path("tree"))
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(DirToolsRemove, MissingFolderGivesFalse) {
    // removeDir differs from deleteDir here: a missing folder gives false instead of true.
    EXPECT_FALSE(common->removeDir(path("never-made")));
}

TEST_F(DirToolsRemove, LinksAreRemovedNotFollowed) {
    write("tree/a.txt", "1");
    link("outside", "tree/to-folder");
    EXPECT_TRUE(common->removeDir(path("tree")));
    EXPECT_FALSE(exists("tree/to-folder"));
    expectOutsideIntact();
}

TEST_F(DirToolsMove, CopyLeavesTheSourceWholeAndReplacesSameNamedFiles) {
    write("from/a.txt", "new a");
    write("from/sub/b.txt", "b");
    write("from/.hidden", "h");
    write("to/a.txt", "old a");

    // A false third argument copies; the tests below pass true to move.
    EXPECT_TRUE(common->moveDir(path("from"), path("to"), false));
    EXPECT_EQ(read("to/a.txt"), QByteArray("new a"));
    EXPECT_EQ(read("to/sub/b.txt"), QByteArray("b"));
    EXPECT_FALSE(exists("to/.hidden"));  // hidden entries are not listed
    // Copying takes nothing away, sub-folders included.
    EXPECT_EQ(read("from/a.txt"), QByteArray("new a"));
    EXPECT_EQ(read("from/sub/b.txt"), QByteArray("b"));
}

TEST_F(DirToolsMove, MoveTakesTheFilesAndMakesTheTarget) {
    write("from/a.txt", "a");
    write("from/sub/b.txt", "b");

    // Neither "new" nor "new/place" exists yet, so the move must create the target with its
    // parents.
    EXPECT_TRUE(common->moveDir(path("from"), path("new/place"), true));
    EXPECT_EQ(read("new/place/a.txt"), QByteArray("a"));
    EXPECT_EQ(read("new/place/sub/b.txt"), QByteArray("b"));
    EXPECT_FALSE(exists("from/a.txt"));
    EXPECT_FALSE(exists("from/sub/b.txt"));
}

TEST_F(DirToolsMove, LinksTravelAsLinks) {
    write("from/a.txt", "a");
    link("outside", "from/to-folder");

    EXPECT_TRUE(common->moveDir(path("from"), path("copy"), false));
    EXPECT_TRUE(QFileInfo(path("copy/to-folder")).isSymLink());
    // The source is still whole after the copy above, so the same tree can be moved next.
    EXPECT_TRUE(common->moveDir(path("from"), path("moved"), true));
    EXPECT_TRUE(QFileInfo(path("moved/to-folder")).isSymLink());
    expectOutsideIntact();
    EXPECT_TRUE(exists("outside/keep.txt"));
}

TEST_F(DirToolsMove, RefusesImpossibleRequests) {
    write("from/a.txt", "a");
    write("blocker", "x");
    struct Case {
        const char* what;
        QString from;
        QString to;
    };
    // Each case runs in copy mode; the checks after the loop confirm that no case created anything
    // inside the source or changed its file.
    const Case cases[] = {
        {"missing source", path("never-made"), path("to")},
        {"target inside the source", path("from"), path("from/inner")},
        {"target is the source", path("from"), path("from")},
        {"target under a regular file", path("from"), path("blocker/to")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(common->moveDir(c.from, c.to, false)) << c.what;
    }
    EXPECT_FALSE(exists("from/inner"));
    EXPECT_EQ(read("from/a.txt"), QByteArray("a"));
}

}  // namespace
