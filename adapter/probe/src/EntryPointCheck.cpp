#include "EntryPointCheck.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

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

bool IsEntryName(const std::vector<char>& strings, std::uint32_t at) {
  if (at >= strings.size()) return false;
  const char* name = strings.data() + at;
  const std::size_t room = strings.size() - at;
  return strnlen(name, room) < room && (std::strcmp(name, "VSTPluginMain") == 0 || std::strcmp(name, "main") == 0);
}

}  // namespace

EntryCheck CheckVstEntryPoint(const std::string& path) {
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
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!file.Read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return EntryCheck::Unknown;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM || section.sh_entsize != sizeof(Elf64_Sym)) continue;
    if (section.sh_link >= sections.size()) return EntryCheck::Unknown;
    const Elf64_Shdr& stringSection = sections[section.sh_link];
    if (stringSection.sh_size > file.Size() || section.sh_size > file.Size()) return EntryCheck::Unknown;
    std::vector<char> strings(stringSection.sh_size);
    std::vector<Elf64_Sym> symbols(section.sh_size / sizeof(Elf64_Sym));
    if (!file.Read(stringSection.sh_offset, strings.data(), strings.size()) ||
        !file.Read(section.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym)))
      return EntryCheck::Unknown;
    for (const Elf64_Sym& symbol : symbols)
      if (symbol.st_shndx != SHN_UNDEF && IsEntryName(strings, symbol.st_name)) return EntryCheck::HasEntry;
    return EntryCheck::NoEntry;
  }
  // A shared object without dynamic symbols exports nothing.
  return EntryCheck::NoEntry;
}
