// The metadata resource of a module file, read from the file without loading
// it: on Windows the resource "XELTOBJECTPROPERTIES", elsewhere the ELF
// section the build places its bytes in.
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "minihost/minihost.hpp"

#if defined(_WIN32)
#include <windows.h>

#include "windows_text.hpp"
#endif

namespace minihost {
namespace {

#if defined(_WIN32)

// A file that opens but has no such resource gives an empty string, not an error; nullopt is kept
// for files that can't be opened.
std::optional<std::string> read_resource(const std::string& path, std::string& error) {
    // Mapped as data only, so none of the module's code runs.
    HMODULE file = LoadLibraryExW(detail::wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (file == nullptr) {
        error = "cannot read '" + path + "' as a module file";
        return std::nullopt;
    }
    std::string bytes;
    HRSRC found = FindResourceExW(file, L"XELTOBJECTPROPERTIES", L"XELTOBJECTPROPERTIES",
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (found != nullptr) {
        HGLOBAL loaded = LoadResource(file, found);
        const DWORD size = SizeofResource(file, found);
        const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (data != nullptr) {
            // The bytes are copied here because the resource memory belongs to the mapping, which
            // FreeLibrary ends below.
            bytes.assign(static_cast<const char*>(data), size);
        }
    }
    FreeLibrary(file);
    return bytes;
}

#else

constexpr std::string_view resource_section = ".rsrc.XELTOBJECTPROPERTIES";
// The literal is split because E is a hex digit: written in one piece, the escape would run on
// into it.
constexpr std::string_view elf_magic{
    "\x7f"
    "ELF",
    4};

// Reads little- or big-endian fields of an ELF file held in memory; every
// read is checked against the file's end.
class ElfReader {
public:
    explicit ElfReader(std::string_view file) : file_(file) {}

    // Must succeed before any other read, as it sets the field width and byte order they depend
    // on. Byte 4 tells 32-bit (1) from 64-bit (2) files, byte 5 little-endian (1) from big-endian
    // (2); other values are rejected.
    bool header_ok() {
        if (file_.size() < 16 || file_.substr(0, 4) != elf_magic) {
            return false;
        }
        wide_ = file_[4] == 2;
        big_ = file_[5] == 2;
        return (file_[4] == 1 || file_[4] == 2) && (file_[5] == 1 || file_[5] == 2);
    }

    bool wide() const { return wide_; }

    std::optional<uint64_t> read(uint64_t at, int bytes) const {
        // Compares by subtraction, since at + bytes could wrap round for a huge offset taken from
        // the file.
        if (at > file_.size() || file_.size() - at < static_cast<uint64_t>(bytes)) {
            return std::nullopt;
        }
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte = static_cast<uint8_t>(file_[at + static_cast<uint64_t>(i)]);
            // The bytes 01 02 read as 0x0102 in a big-endian file, with shifts 8 and 0, and as
            // 0x0201 in a little-endian one, with shifts 0 and 8.
            const int shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
            value |= static_cast<uint64_t>(byte) << shift;
        }
        return value;
    }

    // A pointer-sized field: 8 bytes in 64-bit files, 4 in 32-bit ones.
    std::optional<uint64_t> word(uint64_t at) const { return read(at, wide_ ? 8 : 4); }

    // The view points into the file's memory and is valid only while that lives.
    std::optional<std::string_view> bytes(uint64_t at, uint64_t size) const {
        if (at > file_.size() || file_.size() - at < size) {
            return std::nullopt;
        }
        return file_.substr(at, size);
    }

    // The NUL-terminated text at `at`, or nullopt when it runs off the file.
    std::optional<std::string_view> text(uint64_t at) const {
        if (at >= file_.size()) {
            return std::nullopt;
        }
        const size_t end = file_.find('\0', at);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        return file_.substr(at, end - at);
    }

private:
    std::string_view file_;
    bool wide_ = true;
    bool big_ = false;
};

struct Section {
    uint64_t name = 0;
    uint64_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// A section of this type takes up no room in the file, so its offset and size describe no bytes to
// read.
constexpr uint64_t section_nobits = 8;
constexpr uint64_t extended_index = 0xffff;

struct SectionTable {
    uint64_t offset = 0;
    uint64_t entry_size = 0;
    uint64_t count = 0;
    uint64_t names = 0;  // index of the section holding the section names
};

// The offset and size fields sit further in for 64-bit files because the fields before them are
// wider. With a table at 1000 and entries of 64 bytes, section 3 starts at 1192 and its offset
// field is at 1216.
std::optional<Section> section_at(const ElfReader& elf, const SectionTable& table, uint64_t index) {
    const uint64_t at = table.offset + index * table.entry_size;
    const auto name = elf.read(at, 4);
    const auto type = elf.read(at + 4, 4);
    const auto offset = elf.word(at + (elf.wide() ? 24 : 16));
    const auto size = elf.word(at + (elf.wide() ? 32 : 20));
    if (!name || !type || !offset || !size) {
        return std::nullopt;
    }
    return Section{*name, *type, *offset, *size};
}

// Finds the section table from the file header, whose fields lie at different places in 64-bit and
// 32-bit files. Gives nullopt for a file without a table.
std::optional<SectionTable> section_table(const ElfReader& elf) {
    SectionTable t;
    const auto offset = elf.word(elf.wide() ? 40 : 32);
    const auto entry_size = elf.read(elf.wide() ? 58 : 46, 2);
    const auto count = elf.read(elf.wide() ? 60 : 48, 2);
    const auto names = elf.read(elf.wide() ? 62 : 50, 2);
    if (!offset || !entry_size || !count || !names) {
        return std::nullopt;
    }
    t.offset = *offset;
    t.entry_size = *entry_size;
    t.count = *count;
    t.names = *names;
    // Entries may be larger than the standard header but not smaller, or the fields of one would
    // be read from the next. This also keeps the division below from dividing by zero.
    if (t.offset == 0 || t.entry_size < (elf.wide() ? 64u : 40u)) {
        return std::nullopt;
    }
    // Files with very many sections keep the real numbers in section 0.
    if (t.count == 0 || t.names == extended_index) {
        const auto first = section_at(elf, t, 0);
        if (!first) {
            return std::nullopt;
        }
        // Entry 0 holds the real count in its size field, and the real name index in its link
        // field, read below.
        if (t.count == 0) {
            t.count = first->size;
        }
        if (t.names == extended_index) {
            const auto link = elf.read(t.offset + (elf.wide() ? 40 : 24), 4);
            if (!link) {
                return std::nullopt;
            }
            t.names = *link;
        }
    }
    // The second test makes offset + index * entry_size fit in 64 bits for every index below the
    // count, so section_at can't wrap round to a wrong place.
    if (t.names >= t.count || t.count > (UINT64_MAX - t.offset) / t.entry_size) {
        return std::nullopt;
    }
    return t;
}

std::optional<std::string> read_resource(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "': no such file";
        return std::nullopt;
    }
    std::ostringstream whole;
    // An empty file leaves the text empty, and header_ok then turns it down.
    whole << in.rdbuf();
    const std::string file = whole.str();
    ElfReader elf(file);
    // header_ok runs first because section_table needs the width and byte order it sets.
    const auto table = elf.header_ok() ? section_table(elf) : std::nullopt;
    const auto names = table ? section_at(elf, *table, table->names) : std::nullopt;
    if (!names) {
        error = "'" + path + "' is not a module file";
        return std::nullopt;
    }
    for (uint64_t i = 0; i < table->count; ++i) {
        const auto s = section_at(elf, *table, i);
        // Entries past the end of the file end the search, so a huge count can't keep the loop
        // going; the result is then the empty string.
        if (!s) {
            break;
        }
        // A name that lies outside the name section or runs off the file counts as no match, and
        // the search goes on.
        if (s->name >= names->size || elf.text(names->offset + s->name) != resource_section) {
            continue;
        }
        const auto data = s->type != section_nobits ? elf.bytes(s->offset, s->size) : std::nullopt;
        if (!data) {
            error = "'" + path + "' holds a damaged metadata resource";
            return std::nullopt;
        }
        // Copied because the view points into `file`, which ends with this function.
        return std::string(*data);
    }
    return std::string{};  // a module file that carries no resource
}

#endif

}  // namespace

// Has three outcomes: the bytes, an empty string for a module without the resource, or nullopt
// with `error` set. Callers that need to tell "none" from "unreadable" must test the optional, not
// just the text.
std::optional<std::string> read_module_resource(const std::string& path, std::string& error) {
    return read_resource(path, error);
}

}  // namespace minihost
