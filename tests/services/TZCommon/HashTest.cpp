/*
 * Exercises the plug-in's MD5 and Base64 helpers. The Md5 fixture looks up each exported C
 * function by its symbol name and stops setup if any is missing. Results are malloc'ed text that
 * own() wraps so free() releases it, and str() turns them into comparable strings. Digests are
 * checked against known MD5 values, the CzBk variants against the same digests with the low two
 * bits of each byte cleared, and the ICommon methods against the exported functions.
 */
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CommonFixture.h"

namespace {

// Texts from the plug-in are malloc'ed; the tests hand them back to free().
using MallocText = std::unique_ptr<char, decltype(&std::free)>;
MallocText own(char* text) {
    return MallocText(text, &std::free);
}
// A null result becomes "<null>" so a failed call shows in the assertion message instead of
// breaking the comparison.
std::string str(const MallocText& text) {
    return text ? std::string(text.get()) : "<null>";
}

using TextFn = char* (*)(char*);
using BinFn = char* (*)(unsigned char*, unsigned long);
using FileFn = char* (*)(const char*);
using DigestFn = char* (*)(const unsigned char*);
using ShortenFn = void (*)(char*);

// Finds a symbol in the loaded plug-in by name and casts it to the given C signature; the cast
// checks nothing, so the alias used must match the export.
template <typename Fn>
Fn exported(const char* name) {
    return reinterpret_cast<Fn>(CommonPlugin::resolve(name));
}

class Md5 : public CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        md5String = exported<TextFn>("MD5String");
        md5StringCzBk = exported<TextFn>("MD5String_CzBk");
        md5Bin = exported<BinFn>("MD5BinData");
        md5File = exported<FileFn>("MD5File");
        printMd5 = exported<DigestFn>("PrintMD5");
        printMd5CzBk = exported<DigestFn>("PrintMD5_CzBk");
        shorten = exported<ShortenFn>("MD5_32_to_16");
        // Every test here calls these pointers directly, so setup stops if any symbol was not
        // found.
        ASSERT_TRUE(md5String && md5StringCzBk && md5Bin && md5File && printMd5 && printMd5CzBk &&
                    shorten);
    }

    TextFn md5String = nullptr;
    TextFn md5StringCzBk = nullptr;
    BinFn md5Bin = nullptr;
    FileFn md5File = nullptr;
    DigestFn printMd5 = nullptr;
    DigestFn printMd5CzBk = nullptr;
    ShortenFn shorten = nullptr;
};

TEST_F(Md5, TextsHashToTheirPublishedDigests) {
    struct Case {
        std::string text;
        const char* plain;
        const char* cleared;  // low two bits of every byte cleared; null: not checked
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", nullptr},
        {"a", "0cc175b9c0f1b6a831c399e269772661", nullptr},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "900050983cd04cb0d4943c7c28e07c70"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         nullptr},
        {"\xe5\xbd\x95\xe5\x88\xb6", "edf74d5580a082730ca20a1be63713a4", nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // Each text is hashed through both the exported function and the ICommon method, and the
        // two must agree.
        EXPECT_EQ(str(own(md5String(text.data()))), c.plain) << c.text;
        EXPECT_EQ(str(own(common->MD5String(text.data()))), c.plain) << c.text;
        if (c.cleared != nullptr) {
            // For abc, byte 0x01 becomes 0x00, 0xd2 becomes 0xd0 and 0x4f becomes 0x4c, each
            // rounded down to a multiple of four.
            EXPECT_EQ(str(own(md5StringCzBk(text.data()))), c.cleared) << c.text;
        }
    }
    EXPECT_EQ(md5String(nullptr), nullptr);
}

TEST_F(Md5, BinaryDataIsHashedPastZeroBytes) {
    unsigned char bytes[] = {'a', 0, 'b'};
    // The byte after the zero still counts: hashing only a would give the 0cc175... digest
    // instead.
    EXPECT_EQ(str(own(md5Bin(bytes, 3))), "70350f6027bce3713f6b76473084309b");
    // A null pointer with length zero hashes as empty data, but a null pointer with a nonzero
    // length gives null.
    EXPECT_EQ(str(own(md5Bin(nullptr, 0))), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Bin(nullptr, 3), nullptr);
}

TEST_F(Md5, FilesHashTheirBytesAndUnreadableOnesGiveNull) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("abc.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Leaving the block closes the file, so all three bytes are on disk before it is hashed.
        file.write("abc");
    }
    const std::string file = path.toStdString();
    EXPECT_EQ(str(own(md5File(file.c_str()))), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(str(own(common->MD5File(file.c_str()))), "900150983cd24fb0d6963f7d28e17f72");

    const std::string missing = dir.filePath(QStringLiteral("missing")).toStdString();
    // A missing file, a folder and a null path all give null.
    EXPECT_EQ(common->MD5File(missing.c_str()), nullptr);
    EXPECT_EQ(common->MD5File(dir.path().toStdString().c_str()), nullptr);
    EXPECT_EQ(common->MD5File(nullptr), nullptr);
}

TEST_F(Md5, PrintersFormatEveryByte) {
    unsigned char digest[16];
    for (int i = 0; i < 16; ++i) {
        // i * 17 gives 0x00, 0x11 up to 0xff, so every hex digit shows in both halves of a byte;
        // the CzBk printer turns 0x11 into 0x10 and 0x55 into 0x54.
        digest[i] = static_cast<unsigned char>(i * 17);  // 00 11 22 ... ff
    }
    EXPECT_EQ(str(own(printMd5(digest))), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(str(own(printMd5CzBk(digest))), "00102030445464748898a8b8ccdcecfc");
}

TEST_F(Md5, ShorteningTakesTheMiddleOfA32CharacterTextOnly) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // A 32-character text keeps its characters 8 to 23, here 3cd24fb0d6963f7d; any other length is
    // left as it is.
    const Case cases[] = {
        {"900150983cd24fb0d6963f7d28e17f72", "3cd24fb0d6963f7d"},
        {"short", "short"},
        {"", ""},
        {"900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f7"},      // 31
        {"900150983cd24fb0d6963f7d28e17f72a", "900150983cd24fb0d6963f7d28e17f72a"},  // 33
    };
    for (const Case& c : cases) {
        // Room to spare after the text shows nothing is written past its end.
        char buffer[64];
        std::memset(buffer, '#', sizeof(buffer));
        std::memcpy(buffer, c.input, std::strlen(c.input) + 1);
        shorten(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.input;
        EXPECT_EQ(buffer[std::strlen(c.input) + 1], '#') << c.input;
    }
    // A null buffer must be accepted without a crash.
    shorten(nullptr);
}

using Base64 = CommonFixture;

TEST_F(Base64, EncodesWithStandardAlphabetAndPadding) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    for (const Case& c : cases) {
        // Each group of three bytes becomes four characters; one trailing byte needs two = signs,
        // two bytes need one.
        EXPECT_EQ(common->Base64Encode(c.text), c.encoded) << c.text;
    }
    EXPECT_EQ(common->Base64Encode(nullptr), "");
}

TEST_F(Base64, DecodesUpToTheFirstPaddingSign) {
    struct Case {
        const char* text;
        std::string decoded;
    };
    const Case cases[] = {
        {"Zm9vYmFy", "foobar"},
        {"Zm8=", "fo"},
        {"Zg==", "f"},
        {"Zm9v=Zm9v", "foo"},    // everything after the first "=" is ignored
        {"Zm8=ignored!", "fo"},  // ... even characters that would be invalid
        {"Zm8", "fo"},           // a final group of three gives two bytes
        {"Zg", "f"},             // ... of two, one byte
        {"Zm9vY", "foo"},        // a lone last character holds no whole byte
        {"+/8=", "\xfb\xff"},
        {"AGEA", std::string("\0a\0", 3)},
        {"Zm9v\r\nYmFy", "foobar"},  // line breaks are skipped
        {"Zm9v*mFy", ""},            // a character outside the alphabet spoils the text
        {"Zm9v-_Fy", ""},            // URL-safe letters are not standard Base64
        {"", ""},
        {"====", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common->Base64Decode(c.text), c.decoded) << c.text;
    }
    // Null input decodes to empty text, as empty input does.
    EXPECT_EQ(common->Base64Decode(nullptr), "");
}

}  // namespace
