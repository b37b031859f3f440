// What the build makes, as a host or a person runs it from the build folder: no binary's
// library path has an empty element, which the loader reads as the working folder (a
// host's, with whatever its sessions put there), and neither have the wrappers Tolvane
// makes from the build's template.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

template <typename Record>
bool ReadRecord(const std::string& bytes, std::uint64_t at, Record& record) {
  if (at > bytes.size() || bytes.size() - at < sizeof record) return false;
  std::memcpy(&record, bytes.data() + at, sizeof record);
  return true;
}

// The library paths (DT_RUNPATH, DT_RPATH) of a 64-bit ELF file's dynamic section, or an
// error beginning "!" where it cannot be read; nothing for a file that is no ELF file.
std::vector<std::string> LibraryPathsIn(const std::string& bytes) {
  Elf64_Ehdr header{};
  if (bytes.compare(0, SELFMAG, ELFMAG) != 0) return {};
  if (!ReadRecord(bytes, 0, header) || header.e_ident[EI_CLASS] != ELFCLASS64) return {"!not a 64-bit ELF file"};
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (!ReadRecord(bytes, header.e_shoff + i * header.e_shentsize, sections[i])) return {"!a section lies outside"};
  std::vector<std::string> paths;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNAMIC) continue;
    if (section.sh_link >= sections.size()) return {"!the dynamic section has no string table"};
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::uint64_t at = section.sh_offset; at + sizeof(Elf64_Dyn) <= section.sh_offset + section.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      if (!ReadRecord(bytes, at, entry)) return {"!the dynamic section lies outside"};
      if (entry.d_tag != DT_RUNPATH && entry.d_tag != DT_RPATH) continue;
      const std::uint64_t start = strings.sh_offset + entry.d_un.d_val;
      const std::size_t end = bytes.find('\0', start);
      if (start >= bytes.size() || end == std::string::npos) return {"!a library path lies outside"};
      paths.push_back(bytes.substr(start, end - start));
    }
  }
  return paths;
}

bool HasEmptyElement(const std::string& path) {
  return path.empty() || path.front() == ':' || path.back() == ':' || path.find("::") != std::string::npos;
}

TEST(BuildTree, NoLibraryPathOfABuiltBinaryNamesTheWorkingFolder) {
  std::vector<std::string> files;
  for (const std::string& folder : {testsupport::BinDir(), testsupport::TestBinDir()})
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path().string());
  const std::string wrappers =
      configtest::WrapFolder("TestVendor", {{"accumulating.so", configtest::VariantPath("accumulating")}});
  files.push_back(configtest::WrapperOf(wrappers, "TestAccumulate"));

  int withPaths = 0;
  for (const std::string& file : files) {
    for (const std::string& path : LibraryPathsIn(testsupport::ReadFile(file))) {
      ++withPaths;
      EXPECT_NE(path.front(), '!') << file << ": " << path.substr(1);
      EXPECT_FALSE(HasEmptyElement(path)) << file << " has the library path \"" << path << "\"";
    }
  }
  // The plug-ins, libraries and programs all find their libraries beside themselves.
  EXPECT_GT(withPaths, 10) << "too few binaries with a library path: is this the build?";
  EXPECT_EQ(LibraryPathsIn(testsupport::ReadFile(testsupport::BinDir() + "/QuorvinFX.so")),
            std::vector<std::string>{"$ORIGIN"});
  EXPECT_EQ(LibraryPathsIn(testsupport::ReadFile(files.back())), std::vector<std::string>{"$ORIGIN"});
}

}  // namespace
