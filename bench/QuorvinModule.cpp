#include "QuorvinModule.h"

#include <cstring>
#include <filesystem>

namespace bench {

std::string QuorvinModulePath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "QuorvinFX.so").string();
}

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
