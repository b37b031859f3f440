#pragma once
// The records of a unit's patches: addresses, patches, banks of 128 slots and the
// per-unit copy that the patch cache keeps. Plain values: copying a bank copies its
// patches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Bank MSB, bank LSB and program; 255 in a byte means unknown or none.
struct PatchAddress {
  static constexpr std::uint8_t kNone = 255;

  std::uint8_t msb = kNone;
  std::uint8_t lsb = kNone;
  std::uint8_t program = kNone;

  friend bool operator==(const PatchAddress&, const PatchAddress&) = default;
};
static_assert(sizeof(PatchAddress) == 3);

struct Patch {
  std::string name;
  int number = 0;  // 0 to 127, the slot it lives in
};

class Bank {
 public:
  static constexpr int kSlots = 128;
  // Bank MSB values that tell the two kinds apart.
  static constexpr std::uint8_t kMultiMsb = 0;
  static constexpr std::uint8_t kSingleMsb = 1;
  // Bank select reaches LSB 0 to 127 under each MSB, so a list never needs more banks.
  static constexpr int kLsbs = 128;
  // Names from a unit are cut to this: no reader's buffer shows more, and a unit must
  // not make the host keep more.
  static constexpr std::size_t kMaxNameBytes = 1023;

  Bank() = default;
  Bank(std::string name, std::uint8_t msb, std::uint8_t lsb) : name_(std::move(name)), msb_(msb), lsb_(lsb) {}

  // Stores the patch in slot patch.number, replacing what was there; false, storing
  // nothing, when the number is outside the slots.
  bool SetPatch(Patch patch) {
    if (patch.number < 0 || patch.number >= kSlots) return false;
    const auto slot = static_cast<std::size_t>(patch.number);
    slots_[slot] = std::move(patch);
    return true;
  }
  // The patch in slot index; null when the index is outside the slots or the slot is empty.
  const Patch* GetPatch(int index) const {
    if (index < 0 || index >= kSlots) return nullptr;
    const auto& slot = slots_[static_cast<std::size_t>(index)];
    return slot ? &*slot : nullptr;
  }
  // Deletes every patch and empties the name.
  void Clear() {
    for (auto& slot : slots_) slot.reset();
    name_.clear();
  }

  const std::string& Name() const { return name_; }
  std::uint8_t Msb() const { return msb_; }
  std::uint8_t Lsb() const { return lsb_; }

 private:
  std::array<std::optional<Patch>, kSlots> slots_{};
  std::string name_;
  std::uint8_t msb_ = 0;
  std::uint8_t lsb_ = 0;
};

using BankList = std::vector<Bank>;

// What the cache knows of one unit.
struct UnitPatches {
  static constexpr int kChannels = 16;
  // Per selection: nothing known yet, set by this client and unconfirmed, read back from the unit.
  static constexpr int kUnknown = 0;
  static constexpr int kSet = 1;
  static constexpr int kConfirmed = 2;

  BankList multiBanks;
  BankList singleBanks;
  PatchAddress currentMulti;
  std::array<PatchAddress, kChannels> currentSingles{};
  // [0] the multi, [1 + channel] the channel's single.
  std::array<std::int32_t, 1 + kChannels> loadStates{};
  // False until the unit's banks were read: the next unit-list refresh loads such an entry again.
  bool loaded = false;
};
