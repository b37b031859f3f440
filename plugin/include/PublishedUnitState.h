#pragma once
// The unit selection, routing and MIDI target as the editor and the host read them,
// published under the instance's state lock wherever the working record or the unit's
// error flags change, so that any thread reads them without that lock: the fallback
// tick thread changes the unit under it, and the editor holds it while a pop-up menu
// waits for a person. A reader gets one change whole, never half.
#include <atomic>
#include <cstdint>

#include "ProgramRecord.h"
#include "PublishedText.h"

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
  // The unit's name as last published, terminated; false, and empty, when there is none.
  bool readUnitName(char (&name)[kUnitNameBytes]) const;

 private:
  static std::uint64_t encode(const UnitStateValue& value);
  static UnitStateValue decode(std::uint64_t word);

  // The name goes with its valid flag; the word is read alone by the getters.
  PublishedText<kUnitNameBytes> name_;
  std::atomic<std::uint64_t> word_{encode(UnitStateValue{})};
};
