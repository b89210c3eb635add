// Files the store cannot parse, read or write must never stop the program: the store keeps
// working in memory and keeps whatever of the file it could read.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "Config.h"
#include "ConfigTestFiles.h"

namespace {

class ConfigBadFileTest : public testing::Test {
protected:
    // The store must still take and give values, and survive writing them out.
    void expectStoreWorksInMemory(const char* path) {
        config.setFilePath(path);
        config.write("SettingWidget/fps", 30);
        QCoreApplication::processEvents();
        EXPECT_EQ(config.read("SettingWidget/fps").toInt(), 30);
        EXPECT_TRUE(config.contains("SettingWidget/fps"));
        config.setFilePath(files.path("next.ini"));
    }

    ConfigTestFiles files;
    Config config;
};

TEST_F(ConfigBadFileTest, CorruptFileKeepsItsReadableKeysAndACopyOfTheOriginal) {
    const QByteArray original(
        "[Good]\na=1\n[Broken\nb=2\n\x01\x02\xff\xfe garbage\n=noval\n[Other]\nc=3\n");
    files.create("bad.ini", original);

    config.setFilePath(files.path("bad.ini"));
    EXPECT_EQ(config.read("Good/a").toInt(), 1);
    EXPECT_EQ(config.read("Other/c").toInt(), 3);
    config.write("New/x", 5);
    config.setFilePath(files.path("next.ini"));

    // The write-out drops what could not be parsed, so the untouched original is kept aside.
    EXPECT_EQ(files.contents("bad.ini.corrupt"), original);
    Config reopened;
    reopened.setFilePath(files.path("bad.ini"));
    EXPECT_EQ(reopened.read("Good/a").toInt(), 1);
    EXPECT_EQ(reopened.read("New/x").toInt(), 5);
}

struct CorruptContent {
    const char* name;
    QByteArray bytes;
};

class ConfigCorruptContentTest : public ConfigBadFileTest,
                                 public testing::WithParamInterface<CorruptContent> {};

TEST_P(ConfigCorruptContentTest, StoreKeepsWorkingAndTheNewValueIsSaved) {
    files.create("bad.ini", GetParam().bytes);
    expectStoreWorksInMemory(files.path("bad.ini"));

    Config reopened;
    reopened.setFilePath(files.path("bad.ini"));
    EXPECT_EQ(reopened.read("SettingWidget/fps").toInt(), 30);
}

QByteArray binaryNoise() {
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>((i * 7919) % 256));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ConfigCorruptContentTest,
    testing::Values(CorruptContent{"BinaryNoise", binaryNoise()},
                    CorruptContent{"NulBytes", QByteArray("[A]\nb=\0\0\0\n\0[\0]\n", 15)},
                    CorruptContent{"UnclosedSection", QByteArray("[SettingWidget\nfps=")},
                    CorruptContent{"InvalidUtf8", QByteArray("[\xc3\x28]\n\xff\xfe=\xc0\xaf\n")},
                    CorruptContent{"BrokenVariant",
                                   QByteArray("[A]\nr=@Rect(1 2\nv=@Variant(\\0\n")}),
    [](const testing::TestParamInfo<CorruptContent>& info) { return info.param.name; });

TEST_F(ConfigBadFileTest, PathThatIsAFolderKeepsValuesInMemory) {
    const QByteArray folder = files.path("folder.ini");
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(folder)));

    expectStoreWorksInMemory(folder);

    EXPECT_TRUE(QFileInfo(QString::fromUtf8(folder)).isDir());
}

TEST_F(ConfigBadFileTest, UnwritablePlaceKeepsValuesInMemory) {
    // The tests run as root, so a folder below a regular file stands in for "no permission".
    files.create("plain-file", "x");
    const QByteArray unwritable = files.path("plain-file/settings.ini");

    expectStoreWorksInMemory(unwritable);

    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(unwritable)));
    EXPECT_EQ(files.contents("plain-file"), QByteArray("x"));
}

}  // namespace
