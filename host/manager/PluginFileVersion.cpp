#include "PluginFileVersion.h"

#include <elf.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PluginInterfaceVersion.h"

namespace {

// The loader would refuse a library for another machine anyway; naming it here is clearer.
#if defined(__x86_64__)
constexpr Elf64_Half kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kHostMachine = EM_AARCH64;
#else
constexpr Elf64_Half kHostMachine = EM_NONE;  // not checked
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kHostData = ELFDATA2LSB;
#else
constexpr unsigned char kHostData = ELFDATA2MSB;
#endif

// Far above any real plug-in's symbol or string table; a larger claim is a damaged header, and
// reading it would only waste memory.
constexpr quint64 kMaxTableBytes = 64ull * 1024 * 1024;

PluginFileVersion unreadable(const QString& problem) {
    return PluginFileVersion{PluginFileVersion::Kind::Unreadable, 0, problem};
}

// Bounded reads from the device: a range is read only when it lies inside the file.
class BoundedReader {
public:
    explicit BoundedReader(QIODevice& device) : m_device(device), m_size(device.size()) {}

    quint64 size() const { return m_size; }

    bool contains(quint64 offset, quint64 length) const {
        return offset <= m_size && length <= m_size - offset;
    }

    bool read(quint64 offset, quint64 length, void* out) {
        if (!contains(offset, length) || !m_device.seek(static_cast<qint64>(offset)))
            return false;
        return m_device.read(static_cast<char*>(out), static_cast<qint64>(length)) ==
               static_cast<qint64>(length);
    }

    template <typename T>
    bool read_table(quint64 offset, quint64 bytes, std::vector<T>& out) {
        if (bytes % sizeof(T) != 0 || bytes > kMaxTableBytes)
            return false;
        out.resize(bytes / sizeof(T));
        return read(offset, bytes, out.data());
    }

private:
    QIODevice& m_device;
    quint64 m_size;
};

bool has_elf_identity(const Elf64_Ehdr& header) {
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
}

// The header's claims that the rest of the reading relies on.
QString header_problem(const Elf64_Ehdr& header, const BoundedReader& file) {
    if (header.e_ident[EI_CLASS] != ELFCLASS64)
        return QStringLiteral("not a 64-bit ELF file");
    if (header.e_ident[EI_DATA] != kHostData)
        return QStringLiteral("ELF file of the other byte order");
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
        return QStringLiteral("unknown ELF version");
    if (header.e_type != ET_DYN)
        return QStringLiteral("not a shared library");
    if (kHostMachine != EM_NONE && header.e_machine != kHostMachine)
        return QStringLiteral("built for another machine");
    if (header.e_shoff == 0 || header.e_shnum == 0)
        return QStringLiteral("no section headers");
    if (header.e_shentsize != sizeof(Elf64_Shdr))
        return QStringLiteral("section header size %1").arg(header.e_shentsize);
    if (!file.contains(header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr)))
        return QStringLiteral("section headers beyond the end of the file");
    return {};
}

bool inside_file(const Elf64_Shdr& section, const BoundedReader& file) {
    return section.sh_type == SHT_NOBITS || file.contains(section.sh_offset, section.sh_size);
}

// The symbol's value when it is a defined 4-byte object stored in the file.
PluginFileVersion read_symbol_value(const Elf64_Sym& symbol,
                                    const std::vector<Elf64_Shdr>& sections,
                                    BoundedReader& file) {
    // At least 4 bytes: a sanitizer build pads globals behind their value.
    if (ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT || symbol.st_size < sizeof(std::int32_t))
        return unreadable(QStringLiteral("the interface version is not a 4-byte object"));
    if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= sections.size())
        return unreadable(QStringLiteral("the interface version lies in no section of the file"));
    const Elf64_Shdr& home = sections[symbol.st_shndx];
    if (home.sh_type != SHT_PROGBITS || symbol.st_value < home.sh_addr ||
        symbol.st_value - home.sh_addr > home.sh_size ||
        home.sh_size - (symbol.st_value - home.sh_addr) < sizeof(std::int32_t))
        return unreadable(QStringLiteral("the interface version lies outside its section"));
    const quint64 offset = home.sh_offset + (symbol.st_value - home.sh_addr);
    std::int32_t value = 0;
    if (offset < home.sh_offset || !file.read(offset, sizeof value, &value))
        return unreadable(QStringLiteral("the interface version lies beyond the end of the file"));
    return PluginFileVersion{PluginFileVersion::Kind::Version, value, {}};
}

// Looks the version symbol up in one dynamic symbol table.
PluginFileVersion read_from_table(const Elf64_Shdr& table, const std::vector<Elf64_Shdr>& sections,
                                  BoundedReader& file) {
    if (table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= sections.size())
        return unreadable(QStringLiteral("damaged dynamic symbol table"));
    const Elf64_Shdr& names = sections[table.sh_link];
    if (names.sh_type != SHT_STRTAB)
        return unreadable(QStringLiteral("damaged dynamic symbol table"));
    std::vector<Elf64_Sym> symbols;
    std::vector<char> strings;
    if (!file.read_table(table.sh_offset, table.sh_size, symbols) ||
        !file.read_table(names.sh_offset, names.sh_size, strings))
        return unreadable(QStringLiteral("dynamic symbol table beyond the end of the file"));

    static const char kWanted[] = KS_INTERFACE_VERSION_SYMBOL;  // with its terminating NUL
    for (const Elf64_Sym& symbol : symbols) {
        if (symbol.st_name >= strings.size() || strings.size() - symbol.st_name < sizeof kWanted)
            continue;
        if (std::memcmp(strings.data() + symbol.st_name, kWanted, sizeof kWanted) != 0)
            continue;
        // An undefined reference to the name is not an export of it.
        if (symbol.st_shndx == SHN_UNDEF)
            continue;
        return read_symbol_value(symbol, sections, file);
    }
    return PluginFileVersion{PluginFileVersion::Kind::NoVersion, 0, {}};
}

}  // namespace

PluginFileVersion read_plugin_file_version(QIODevice& device) {
    BoundedReader file(device);
    Elf64_Ehdr header;
    if (!file.read(0, sizeof header, &header))
        return unreadable(file.size() < sizeof header
                              ? QStringLiteral("file too short for an ELF header")
                              : QStringLiteral("file could not be read"));
    if (!has_elf_identity(header))
        return unreadable(QStringLiteral("not an ELF file"));
    const QString problem = header_problem(header, file);
    if (!problem.isEmpty())
        return unreadable(problem);

    std::vector<Elf64_Shdr> sections;
    if (!file.read_table(header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr), sections))
        return unreadable(QStringLiteral("section headers could not be read"));
    for (const Elf64_Shdr& section : sections) {
        if (!inside_file(section, file))
            return unreadable(QStringLiteral("a section lies beyond the end of the file"));
    }
    // A shared library has one dynamic symbol table; the exports the loader sees are there.
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type == SHT_DYNSYM)
            return read_from_table(section, sections, file);
    }
    return unreadable(QStringLiteral("no dynamic symbol table"));
}

PluginFileVersion read_plugin_file_version(const QString& path) {
    // A folder, a FIFO or a device is no library, and opening a FIFO would block the start.
    if (!QFileInfo(path).isFile())
        return unreadable(QStringLiteral("not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return unreadable(QStringLiteral("cannot be opened: %1").arg(file.errorString()));
    return read_plugin_file_version(file);
}
