#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
std::vector<char> readFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    return {std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>()};
}

template <typename Value>
bool readAt (const std::vector<char>& bytes, uint64_t offset, Value& value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof (Value))
        return false;

    std::memcpy (&value, bytes.data() + offset, sizeof (Value));
    return true;
}

/** The names that a 64-bit ELF shared object offers other modules: the entries of its dynamic symbol
    table that it defines itself and doesn't keep local, as `nm -D --defined-only` lists them. */
std::set<std::string> definedDynamicSymbols (const std::vector<char>& bytes)
{
    std::set<std::string> names;
    Elf64_Ehdr header{};

    if (!readAt (bytes, 0, header) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
    {
        ADD_FAILURE() << "not a 64-bit ELF file";
        return names;
    }

    const auto sectionAt = [&] (uint64_t index, Elf64_Shdr& section)
    { return readAt (bytes, header.e_shoff + index * header.e_shentsize, section); };

    for (uint64_t index = 0; index < header.e_shnum; ++index)
    {
        Elf64_Shdr symbols{}, strings{};

        if (!sectionAt (index, symbols) || symbols.sh_type != SHT_DYNSYM)
            continue;

        EXPECT_TRUE (sectionAt (symbols.sh_link, strings));

        for (uint64_t offset = 0; offset + sizeof (Elf64_Sym) <= symbols.sh_size;
             offset += sizeof (Elf64_Sym))
        {
            Elf64_Sym symbol{};
            EXPECT_TRUE (readAt (bytes, symbols.sh_offset + offset, symbol));

            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND (symbol.st_info) == STB_LOCAL)
                continue;

            const auto nameOffset = strings.sh_offset + symbol.st_name;
            EXPECT_LT (nameOffset, bytes.size());

            if (nameOffset < bytes.size())
                names.insert (std::string (bytes.data() + nameOffset,
                                           strnlen (bytes.data() + nameOffset, bytes.size() - nameOffset)));
        }
    }

    return names;
}
} // namespace

// Anything else the bundle exported could take over, or be taken over by, the same name in another
// module that a host loads into the same process: another plug-in's image lookup, say.
TEST (Exports, TheBundleOffersOnlyTheFactoryAndTheModuleEntryPoints)
{
    const auto exported = definedDynamicSymbols (readFile (DUSK_BRINDLE_LIBRARY));

    EXPECT_EQ (exported, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}
