#pragma once
// The unit selection, routing and MIDI target as the editor and the host read them,
// published under the instance's state lock wherever the working record or the unit's
// error flags change, so that any thread reads them without that lock: the fallback
// tick thread changes the unit under it, and the editor holds it while a pop-up menu
// waits for a person. A reader gets one change whole, never half.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ProgramRecord.h"

struct UnitStateValue {
  std::uint32_t manualAddress = 0;
  bool manualAddressValid = false;
  std::int8_t unitIndex = kUnitIndexNone;
  bool unitNameValid = false;
  std::uint8_t routing = 0;
  std::uint8_t midiTarget = 0;
  // The unit did not answer the last check (first) or the one before (second).
  bool unitErrorFirst = false;
  bool unitErrorSecond = false;
};

class PublishedUnitState {
 public:
  static UnitStateValue valueOf(const ProgramRecord& record, bool unitErrorFirst, bool unitErrorSecond);
  // Writers are serialised by the caller.
  void publish(const ProgramRecord& record, bool unitErrorFirst, bool unitErrorSecond);

  UnitStateValue load() const { return decode(word_.load(std::memory_order_acquire)); }
  // The unit's name as last published, or null when there is none. The text is never
  // changed or freed while this object lives, so a caller on any thread may keep it.
  const char* unitName() const { return name_.load(std::memory_order_acquire); }
  // A copy of it, terminated; false, and empty, when there is none.
  bool readUnitName(char (&name)[kUnitNameBytes]) const;

 private:
  static std::uint64_t encode(const UnitStateValue& value);
  static UnitStateValue decode(std::uint64_t word);
  // The kept copy of a name, made on its first publication.
  const char* keep(const char* name);

  // Every distinct name published, each kept once: few units are ever chosen.
  std::vector<std::unique_ptr<char[]>> keptNames_;
  std::atomic<const char*> name_{nullptr};
  std::atomic<std::uint64_t> word_{encode(UnitStateValue{})};
};
