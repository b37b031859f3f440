#include "EntryPointCheck.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

namespace {

// Symbols are read this many at a time: a file's headers may claim any table size, and
// the memory taken must not follow them.
constexpr std::size_t kSymbolsPerPiece = 4096;
// The longer entry name with its NUL.
constexpr std::size_t kLongestEntryName = sizeof "VSTPluginMain";

class ElfFile {
 public:
  explicit ElfFile(const std::string& path) : in_(path, std::ios::binary) {
    in_.seekg(0, std::ios::end);
    size_ = in_ ? static_cast<std::uint64_t>(in_.tellg()) : 0;
  }
  bool Open() const { return static_cast<bool>(in_); }
  // Reads `length` bytes at `offset` when they lie whole inside the file.
  bool Read(std::uint64_t offset, void* into, std::uint64_t length) {
    if (offset > size_ || length > size_ - offset) return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in_.read(static_cast<char*>(into), static_cast<std::streamsize>(length)));
  }
  std::uint64_t Size() const { return size_; }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// Whether the name at `at` of the string table `strings` is one of the entry points; only
// the few bytes such a name takes are read.
bool IsEntryName(ElfFile& file, const Elf64_Shdr& strings, std::uint32_t at) {
  if (at >= strings.sh_size) return false;
  char name[kLongestEntryName] = {};
  const std::uint64_t length = std::min<std::uint64_t>(sizeof name, strings.sh_size - at);
  if (!file.Read(strings.sh_offset + at, name, length)) return false;
  const std::size_t room = static_cast<std::size_t>(length);
  return strnlen(name, room) < room && (std::strcmp(name, "VSTPluginMain") == 0 || std::strcmp(name, "main") == 0);
}

EntryCheck CheckSymbols(ElfFile& file, const Elf64_Shdr& symbols, const Elf64_Shdr& strings) {
  if (strings.sh_size > file.Size() || symbols.sh_size > file.Size()) return EntryCheck::Unknown;
  const std::uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
  std::vector<Elf64_Sym> piece(kSymbolsPerPiece);
  for (std::uint64_t first = 0; first < count; first += kSymbolsPerPiece) {
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(kSymbolsPerPiece, count - first));
    if (!file.Read(symbols.sh_offset + first * sizeof(Elf64_Sym), piece.data(), taken * sizeof(Elf64_Sym)))
      return EntryCheck::Unknown;
    for (std::size_t i = 0; i < taken; ++i)
      if (piece[i].st_shndx != SHN_UNDEF && IsEntryName(file, strings, piece[i].st_name)) return EntryCheck::HasEntry;
  }
  return EntryCheck::NoEntry;
}

EntryCheck Check(const std::string& path) {
  ElfFile file(path);
  if (!file.Open()) return EntryCheck::Unknown;
  unsigned char ident[EI_NIDENT] = {};
  if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return EntryCheck::NotSharedObject;
  // A 32-bit object cannot load here; loading says why.
  if (ident[EI_CLASS] != ELFCLASS64) return EntryCheck::Unknown;
  Elf64_Ehdr header{};
  if (!file.Read(0, &header, sizeof header)) return EntryCheck::NotSharedObject;
  if (header.e_type != ET_DYN) return EntryCheck::NotSharedObject;
  if (header.e_shoff == 0 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0)
    return EntryCheck::Unknown;
  // At most 65535 headers of 64 bytes, and only when the file holds them.
  std::vector<Elf64_Shdr> sections;
  if (header.e_shnum * sizeof(Elf64_Shdr) > file.Size()) return EntryCheck::Unknown;
  sections.resize(header.e_shnum);
  if (!file.Read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return EntryCheck::Unknown;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM || section.sh_entsize != sizeof(Elf64_Sym)) continue;
    if (section.sh_link >= sections.size()) return EntryCheck::Unknown;
    return CheckSymbols(file, section, sections[section.sh_link]);
  }
  // A shared object without dynamic symbols exports nothing.
  return EntryCheck::NoEntry;
}

}  // namespace

EntryCheck CheckVstEntryPoint(const std::string& path) {
  // Memory that cannot be had is no finding about the file: loading it tells.
  try {
    return Check(path);
  } catch (const std::bad_alloc&) {
    return EntryCheck::Unknown;
  }
}
