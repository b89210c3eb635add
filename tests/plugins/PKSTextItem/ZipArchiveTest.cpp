// The store's archive of the plug-in: one top-level folder "PKSTextItem/" holding the library,
// byte for byte the one that was built.
#include <gtest/gtest.h>

#include <QFile>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

TEST(ZipArchiveTest, HoldsTheBuiltLibraryInItsOwnFolder) {
    QuaZip zip(QStringLiteral(PKS_TEXT_ITEM_ZIP));
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip)) << "cannot open " PKS_TEXT_ITEM_ZIP;
    const QStringList names = zip.getFileNameList();
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(QStringLiteral("PKSTextItem/"))) << qPrintable(name);
    ASSERT_TRUE(names.contains(QStringLiteral("PKSTextItem/PKSTextItem.so")));

    ASSERT_TRUE(zip.setCurrentFile(QStringLiteral("PKSTextItem/PKSTextItem.so")));
    QuaZipFile packed(&zip);
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
    const QByteArray inZip = packed.readAll();
    packed.close();

    QFile built(QStringLiteral(PKS_TEXT_ITEM_SO));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    EXPECT_GT(inZip.size(), 0);
    EXPECT_TRUE(inZip == built.readAll()) << "the archive holds another build of the library";
}

}  // namespace
