/*
 * Finds the plug-in module beside the running program, makes a second copy that loads as a
 * separate module, and builds the preset bytes that point an instance at a unit. The copy is made
 * once per process and lives until its static objects are destroyed.
 */
#include "QuorvinModule.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace bench {

std::string QuorvinModulePath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "QuorvinFX.so").string();
}

namespace {

// The copy's folder, removed with the program's static objects.
class CopyFolder {
 public:
  // mkdtemp replaces the X's in `pattern` with the name it chose. The folder is kept before the
  // copy is tried, so it is removed even if the copy fails; `path_` then stays empty.
  CopyFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-quorvin-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    std::error_code failed;
    const std::filesystem::path copy = folder_ / "QuorvinFX.so";
    // A copy, not a link: the loader takes a file it has loaded already for the same module.
    if (std::filesystem::copy_file(QuorvinModulePath(), copy, failed)) path_ = copy.string();
  }
  ~CopyFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  CopyFolder(const CopyFolder&) = delete;
  CopyFolder& operator=(const CopyFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

}  // namespace

std::string QuorvinModuleCopyPath() {
  // A failed copy is not tried again: later calls return the same empty path.
  static const CopyFolder folder;
  return folder.Path();
}

// The address goes in twice, at bytes 92 and 112, lowest byte first: 0x0a0b0c0d becomes 0d 0c 0b
// 0a. The 13 field bytes fill 96 to 108, between the two. `routing` must fit in a byte.
std::vector<unsigned char> ManualPreset(std::uint32_t address, int routing) {
  std::vector<unsigned char> record(120, 0);
  const unsigned char version[] = {0x00, 0x01, 0x00, 0x01};
  std::memcpy(record.data(), version, sizeof version);
  for (std::size_t at : {std::size_t{92}, std::size_t{112}})
    for (int i = 0; i < 4; ++i)
      record[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(address >> (8 * i));
  const unsigned char fields[] = {0,    1,    0xff, static_cast<unsigned char>(routing), 1, 1, 0, 0xff, 0xff, 0xff,
                                  0xff, 0xff, 0xff};
  std::memcpy(record.data() + 96, fields, sizeof fields);
  record[116] = 1;
  return record;
}

}  // namespace bench
