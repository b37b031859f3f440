#include "PublishedUnitState.h"

#include <cstring>

namespace {

constexpr int kValidBit = 32;
constexpr int kIndexShift = 33;
constexpr int kNameValidBit = 41;
constexpr int kRoutingShift = 42;
constexpr int kTargetShift = 50;
constexpr int kErrorFirstBit = 58;
constexpr int kErrorSecondBit = 59;

constexpr std::uint64_t Bit(bool on, int bit) { return on ? std::uint64_t{1} << bit : 0; }

}  // namespace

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
  char text[kUnitNameBytes] = {};
  if (value.unitNameValid) std::memcpy(text, record.unitName, strnlen(record.unitName, kUnitNameBytes - 1));
  const std::uint32_t version = version_.load(std::memory_order_relaxed);
  version_.store(version + 1, std::memory_order_relaxed);
  // Release stores keep the odd version ahead of every word a reader may see.
  for (std::size_t i = 0; i < kNameWords; ++i) {
    std::uint64_t word;
    std::memcpy(&word, text + i * sizeof word, sizeof word);
    name_[i].store(word, std::memory_order_release);
  }
  word_.store(encode(value), std::memory_order_release);
  version_.store(version + 2, std::memory_order_release);
}

bool PublishedUnitState::readUnitName(char (&name)[kUnitNameBytes]) const {
  for (;;) {
    const std::uint32_t before = version_.load(std::memory_order_acquire);
    if (before & 1u) continue;
    std::uint64_t words[kNameWords];
    for (std::size_t i = 0; i < kNameWords; ++i) words[i] = name_[i].load(std::memory_order_acquire);
    const std::uint64_t word = word_.load(std::memory_order_acquire);
    if (version_.load(std::memory_order_relaxed) != before) continue;
    std::memcpy(name, words, kUnitNameBytes);
    name[kUnitNameBytes - 1] = 0;
    return decode(word).unitNameValid;
  }
}
