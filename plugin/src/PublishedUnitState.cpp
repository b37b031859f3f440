/*
 * Packs the unit's state into one 64-bit word, so a reader gets fields that belong together from a
 * single load. The unit's name does not fit and is published as a pointer to a kept copy. Calls of
 * publish() must not overlap, as the list of copies has no lock of its own.
 */
#include "PublishedUnitState.h"

#include <cstring>

namespace {

// The address takes bits 0 to 31, the index 33 to 40, routing 42 to 49 and the target 50 to 57,
// with flags between and above. Widening a field means moving all those above it.
constexpr int kValidBit = 32;
constexpr int kIndexShift = 33;
constexpr int kNameValidBit = 41;
constexpr int kRoutingShift = 42;
constexpr int kTargetShift = 50;
constexpr int kErrorFirstBit = 58;
constexpr int kErrorSecondBit = 59;

constexpr std::uint64_t Bit(bool on, int bit) { return on ? std::uint64_t{1} << bit : 0; }

}  // namespace

// The index goes through an unsigned byte: -1 becomes 0xFF, where sign extension would set every
// higher field's bits.
std::uint64_t PublishedUnitState::encode(const UnitStateValue& value) {
  return std::uint64_t{value.manualAddress} | Bit(value.manualAddressValid, kValidBit) |
         (std::uint64_t{static_cast<std::uint8_t>(value.unitIndex)} << kIndexShift) |
         Bit(value.unitNameValid, kNameValidBit) | (std::uint64_t{value.routing} << kRoutingShift) |
         (std::uint64_t{value.midiTarget} << kTargetShift) | Bit(value.unitErrorFirst, kErrorFirstBit) |
         Bit(value.unitErrorSecond, kErrorSecondBit);
}

UnitStateValue PublishedUnitState::decode(std::uint64_t word) {
  UnitStateValue value;
  value.manualAddress = static_cast<std::uint32_t>(word);
  value.manualAddressValid = (word >> kValidBit) & 1;
  value.unitIndex = static_cast<std::int8_t>(static_cast<std::uint8_t>(word >> kIndexShift));
  value.unitNameValid = (word >> kNameValidBit) & 1;
  value.routing = static_cast<std::uint8_t>(word >> kRoutingShift);
  value.midiTarget = static_cast<std::uint8_t>(word >> kTargetShift);
  value.unitErrorFirst = (word >> kErrorFirstBit) & 1;
  value.unitErrorSecond = (word >> kErrorSecondBit) & 1;
  return value;
}

UnitStateValue PublishedUnitState::valueOf(const ProgramRecord& record, bool unitErrorFirst, bool unitErrorSecond) {
  UnitStateValue value;
  value.manualAddress = record.manualAddress;
  value.manualAddressValid = record.manualAddressValid != 0;
  value.unitIndex = record.unitIndex;
  value.unitNameValid = record.unitNameValid != 0;
  value.routing = record.routing;
  value.midiTarget = record.midiTarget;
  value.unitErrorFirst = unitErrorFirst;
  value.unitErrorSecond = unitErrorSecond;
  return value;
}

void PublishedUnitState::publish(const ProgramRecord& record, bool unitErrorFirst, bool unitErrorSecond) {
  const UnitStateValue value = valueOf(record, unitErrorFirst, unitErrorSecond);
  // Stored before the word, so a reader that acquires the new word and then loads the name finds
  // this name or a later one.
  name_.store(value.unitNameValid ? keep(record.unitName) : nullptr, std::memory_order_release);
  word_.store(encode(value), std::memory_order_release);
}

const char* PublishedUnitState::keep(const char* name) {
  const std::size_t length = strnlen(name, kUnitNameBytes - 1);
  for (const auto& kept : keptNames_) {
    // The zero check tells "Rack" from a kept "Rack 2". It is within bounds only because the
    // comparison before it has matched.
    if (std::strncmp(kept.get(), name, length) == 0 && kept[length] == 0) return kept.get();
  }
  auto copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), name, length);
  copy[length] = 0;
  // A growing list moves only the owners, so pointers handed out earlier stay valid.
  keptNames_.push_back(std::move(copy));
  return keptNames_.back().get();
}

bool PublishedUnitState::readUnitName(char (&name)[kUnitNameBytes]) const {
  const char* published = unitName();
  name[0] = 0;
  if (!published) return false;
  // Fits, as keep() cuts names to kUnitNameBytes - 1 characters.
  std::memcpy(name, published, std::strlen(published) + 1);
  return true;
}
