#pragma once
// What a simulated unit holds for its patch service (TCP 51000): banks of multis
// (MSB 0) and singles (MSB 1), the current multi and the 16 current singles.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace simunit {

inline constexpr std::uint16_t kPatchPort = 51000;
inline constexpr int kPatchChannels = 16;

struct SimPatch {
  std::string name;
  int number = 0;
};

struct SimBank {
  std::string name;
  int msb = 0;
  int lsb = 0;
  std::vector<SimPatch> patches;  // reported in this order
};

// Bank MSB, bank LSB and program; a program of 255 is reported without a patch, an
// MSB of 255 as no selection at all.
struct PatchSelection {
  int msb = 255;
  int lsb = 255;
  int program = 255;
  friend bool operator==(const PatchSelection&, const PatchSelection&) = default;
};

struct PatchServiceConfig {
  std::vector<SimBank> banks;  // reported in this order
  PatchSelection multi{};
  std::array<PatchSelection, kPatchChannels> singles{};
  // How long after SetMulti or SetSingle the Get calls go on reporting the old selection.
  std::chrono::milliseconds applyDelay{0};
  std::function<void(std::string_view line)> log{};
};

}  // namespace simunit
