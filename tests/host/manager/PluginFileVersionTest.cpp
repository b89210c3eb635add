// The interface version read from a plug-in file before it is loaded: real built libraries, and
// damaged or hostile files that must be refused cleanly (this test also runs under ASan, which
// turns any read outside the file's bytes into a failure).

#include <elf.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "PluginFileVersion.h"

namespace {

using Kind = PluginFileVersion::Kind;

// Joins the fixture directory from the build-time macro with a relative name, so a case can point
// into a subdirectory such as lib/.
QString fixture_path(const QString& file) {
    return QStringLiteral(KESTROVA_FIXTURE_DIR) + QLatin1Char('/') + file;
}

// EXPECT rather than ASSERT: if the fixture cannot be opened, the failure is recorded and
// readAll() returns an empty array, which the callers' own checks then catch.
QByteArray fixture_bytes(const QString& file) {
    QFile library(fixture_path(file));
    EXPECT_TRUE(library.open(QIODevice::ReadOnly)) << file.toStdString();
    return library.readAll();
}

// Takes the bytes by value so the QBuffer wraps this local copy; damaged copies are read through
// the QIODevice overload and never written to disk.
PluginFileVersion read_bytes(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read_plugin_file_version(buffer);
}

// memcpy instead of a pointer cast avoids misaligned and aliasing reads. There is no bounds check,
// so only call it on offsets known to lie inside the intact fixture.
template <typename T>
T get(const QByteArray& bytes, quint64 offset) {
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

template <typename T>
void put(QByteArray& bytes, quint64 offset, const T& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Where the parts of a well-formed library are, so a test can damage one of them.
struct Layout {
    quint64 dynsymHeader = 0;   // offset of the dynamic symbol table's section header
    quint64 dynstrHeader = 0;   // offset of its string table's section header
    quint64 versionSymbol = 0;  // offset of the version symbol's entry
};

// Finds the SHT_DYNSYM section header, follows its sh_link to the string table's header, and scans
// every symbol for the version name. Offset 0 is the ELF header, so a zero field means "not
// found", and the EXPECTs flag that.
Layout layout_of(const QByteArray& bytes) {
    Layout layout;
    const auto header = get<Elf64_Ehdr>(bytes, 0);
    for (int i = 0; i < header.e_shnum; ++i) {
        // Steps by sizeof(Elf64_Shdr) rather than e_shentsize, so this holds only for an undamaged
        // 64-bit library.
        const quint64 at = header.e_shoff + quint64(i) * sizeof(Elf64_Shdr);
        const auto section = get<Elf64_Shdr>(bytes, at);
        if (section.sh_type != SHT_DYNSYM)
            continue;
        layout.dynsymHeader = at;
        layout.dynstrHeader = header.e_shoff + quint64(section.sh_link) * sizeof(Elf64_Shdr);
        const auto names = get<Elf64_Shdr>(bytes, layout.dynstrHeader);
        for (quint64 s = 0; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
            const quint64 entry = section.sh_offset + s * sizeof(Elf64_Sym);
            const auto symbol = get<Elf64_Sym>(bytes, entry);
            // The name is read straight from the string table with no bounds check, which is sound
            // only for the intact fixture.
            if (qstrcmp(bytes.constData() + names.sh_offset + symbol.st_name,
                        "kestrova_plugin_interface_version") == 0)
                layout.versionSymbol = entry;
        }
    }
    EXPECT_NE(layout.dynsymHeader, 0u);
    EXPECT_NE(layout.versionSymbol, 0u);
    return layout;
}

}  // namespace

TEST(PluginFileVersion, ReadsTheVersionOfRealLibraries) {
    struct Case {
        const char* file;
        Kind kind;
        int version;
    };
    const Case cases[] = {
        {"RecordingPlugin.so", Kind::Version, 1},
        {"OtherInterfaceVersion.so", Kind::Version, 2},
        {"NotAPlugin.so", Kind::Version, 1},  // the version is read, the factory is not
        {"UnversionedPlugin.so", Kind::NoVersion, 0},
        {"lib/libFixtureJournal.so", Kind::NoVersion, 0},  // a plain library
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const PluginFileVersion read = read_plugin_file_version(fixture_path(c.file));
        EXPECT_EQ(read.kind, c.kind) << read.problem.toStdString();
        EXPECT_EQ(read.version, c.version);
    }
}

TEST(PluginFileVersion, RefusesWhatIsNoRegularFile) {
    QTemporaryDir dir;
    for (const QString& path : {dir.path() + "/missing.so", dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const PluginFileVersion read = read_plugin_file_version(path);
        EXPECT_EQ(read.kind, Kind::Unreadable);
        EXPECT_FALSE(read.problem.isEmpty());
    }
}

// Each case damages one field of a good library; every one must be refused with a reason.
TEST(PluginFileVersion, RefusesDamagedAndHostileFiles) {
    // Stops the test if the fixture is missing or tiny, because layout_of would otherwise read
    // past the end of the bytes.
    const QByteArray good = fixture_bytes("RecordingPlugin.so");
    ASSERT_GT(good.size(), 4096);
    const Layout at = layout_of(good);
    // Just below the largest 64-bit value, so adding any small size wraps past zero. For example,
    // huge + 64 gives 55, which looks in range unless the reader checks for overflow.
    const quint64 huge = ~quint64(0) - 8;
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* problem;
    };
    // A null problem means the file must read as NoVersion instead of being refused.
    const Case cases[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }, "file too short for an ELF header"},
        {"garbage",
         [](QByteArray& b) {
             // A fixed seed gives the same pseudo-random bytes on every run. Each byte is the top
             // byte of the state, so the magic number is overwritten too.
             quint32 state = 12345;
             for (char& byte : b) {
                 state = state * 1103515245u + 12345u;
                 byte = char(state >> 24);
             }
         },
         "not an ELF file"},
        {"ELF header only", [](QByteArray& b) { b.truncate(sizeof(Elf64_Ehdr)); },
         "section headers beyond the end of the file"},
        {"32-bit ELF", [](QByteArray& b) { b[EI_CLASS] = ELFCLASS32; }, "not a 64-bit ELF file"},
        {"32-bit ELF header only",
         [](QByteArray& b) {
             // The 52-byte 32-bit header is shorter than Elf64_Ehdr, so the length check must come
             // before the class check to produce this message.
             b.truncate(sizeof(Elf32_Ehdr));
             b[EI_CLASS] = ELFCLASS32;
         },
         "file too short for an ELF header"},
        {"big-endian", [](QByteArray& b) { b[EI_DATA] = ELFDATA2MSB; },
         "ELF file of the other byte order"},
        {"program, not library",
         [](QByteArray& b) { put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_type), ET_EXEC); },
         "not a shared library"},
        {"section headers past the end",
         [](QByteArray& b) { put<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff), b.size() - 8); },
         "section headers beyond the end of the file"},
        {"section header offset wraps around",
         [&](QByteArray& b) { put<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff), huge); },
         "section headers beyond the end of the file"},
        {"too many section headers",
         [](QByteArray& b) { put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_shnum), 0xffff); },
         "section headers beyond the end of the file"},
        {"no section headers",
         [](QByteArray& b) { put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_shnum), 0); },
         "no section headers"},
        {"odd section header size",
         [](QByteArray& b) { put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_shentsize), 40); },
         "section header size 40"},
        {"symbol table past the end",
         [&](QByteArray& b) {
             // With the offset near the top of the range, offset plus size wraps. Only an
             // overflow-aware check still sees that the section lies outside the file.
             put<Elf64_Off>(b, at.dynsymHeader + offsetof(Elf64_Shdr, sh_offset), huge);
         },
         "a section lies beyond the end of the file"},
        {"symbol table size wraps around",
         [&](QByteArray& b) {
             // Here the size wraps instead of the offset.
             put<Elf64_Xword>(b, at.dynsymHeader + offsetof(Elf64_Shdr, sh_size), huge);
         },
         "a section lies beyond the end of the file"},
        {"string table link out of range",
         [&](QByteArray& b) {
             // Points the link at a header index beyond e_shnum.
             put<Elf64_Word>(b, at.dynsymHeader + offsetof(Elf64_Shdr, sh_link), 0xffff);
         },
         "damaged dynamic symbol table"},
        {"string table size past the end",
         [&](QByteArray& b) {
             // The table starts after offset 0, so a size equal to the whole file must run past
             // its end.
             put<Elf64_Xword>(b, at.dynstrHeader + offsetof(Elf64_Shdr, sh_size), b.size());
         },
         "a section lies beyond the end of the file"},
        {"symbol name past the string table",
         [&](QByteArray& b) {
             // The name offset lies outside the string table, so the symbol simply stops matching.
             // The file is then valid but unversioned, not refused.
             put<Elf64_Word>(b, at.versionSymbol + offsetof(Elf64_Sym, st_name), 0xfffffff0);
         },
         nullptr},  // the name no longer matches: no version
        {"version value far outside its section",
         [&](QByteArray& b) {
             // The symbol's address is far outside the section it claims to be in.
             put<Elf64_Addr>(b, at.versionSymbol + offsetof(Elf64_Sym, st_value), huge);
         },
         "the interface version lies outside its section"},
        {"version in an absolute symbol",
         [&](QByteArray& b) {
             // SHN_ABS ties the value to no section, so there are no file bytes to read it from.
             put<Elf64_Section>(b, at.versionSymbol + offsetof(Elf64_Sym, st_shndx), SHN_ABS);
         },
         "the interface version lies in no section of the file"},
        {"version is a function",
         [&](QByteArray& b) {
             // Keeps the binding but changes the type, so the symbol is no longer a data object.
             put<unsigned char>(b, at.versionSymbol + offsetof(Elf64_Sym, st_info),
                                ELF64_ST_INFO(STB_GLOBAL, STT_FUNC));
         },
         "the interface version is not a 4-byte object"},
    };
    // Each case damages a fresh copy of the good bytes, so damage never carries over into the next
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        c.damage(bytes);
        const PluginFileVersion read = read_bytes(bytes);
        if (c.problem) {
            EXPECT_EQ(read.kind, Kind::Unreadable);
            EXPECT_EQ(read.problem.toStdString(), c.problem);
        } else {
            EXPECT_EQ(read.kind, Kind::NoVersion);
        }
    }
}

// The section headers sit at the end of a library: every shorter copy is refused.
TEST(PluginFileVersion, RefusesEveryTruncatedCopy) {
    const QByteArray good = fixture_bytes("RecordingPlugin.so");
    // e_shoff gives the cut points right at and just after the start of the section headers.
    const auto header = get<Elf64_Ehdr>(good, 0);
    QList<qsizetype> cuts = {1, 4, 16, 63, 64, qsizetype(header.e_shoff),
                             qsizetype(header.e_shoff) + 1, good.size() - 1};
    // Adds a cut every 97 bytes, on top of the chosen edges, to sample lengths across the whole
    // file.
    for (qsizetype cut = 97; cut < good.size(); cut += 97)
        cuts.append(cut);
    for (qsizetype cut : cuts) {
        const PluginFileVersion read = read_bytes(good.left(cut));
        EXPECT_EQ(read.kind, Kind::Unreadable) << "cut at " << cut;
        EXPECT_FALSE(read.problem.isEmpty()) << "cut at " << cut;
    }
}

// Any one byte of the headers and the symbol table set to 0x00 or 0xff: the reader returns
// (under ASan: without reading outside the file) and a refusal names its reason.
TEST(PluginFileVersion, SurvivesEveryDamagedHeaderByte) {
    // A damaged byte may still leave a readable file, so only refusals are checked: each must
    // carry a reason.
    const QByteArray good = fixture_bytes("RecordingPlugin.so");
    const auto header = get<Elf64_Ehdr>(good, 0);
    const auto dynsym = get<Elf64_Shdr>(good, layout_of(good).dynsymHeader);
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < qsizetype(sizeof header); ++i)
        offsets.append(i);
    // Covers every byte from the section headers to the end of the file. Offsets that fall in both
    // this range and the symbol table are simply tried twice.
    for (qsizetype i = header.e_shoff; i < good.size(); ++i)
        offsets.append(i);
    for (qsizetype i = dynsym.sh_offset; i < qsizetype(dynsym.sh_offset + dynsym.sh_size); ++i)
        offsets.append(i);
    for (qsizetype offset : offsets) {
        for (char value : {'\x00', '\xff'}) {
            QByteArray bytes = good;
            bytes[offset] = value;
            const PluginFileVersion read = read_bytes(bytes);
            if (read.kind == Kind::Unreadable) {
                EXPECT_FALSE(read.problem.isEmpty()) << "byte " << offset;
            }
        }
    }
}
