/*
 * Creates program records, brings old ones up to the current layout and closes their names. The
 * version is stored as four bytes, highest first, so it reads the same on any byte order.
 */
#include "ProgramRecord.h"

#include <cstring>

// The image needs four readable bytes but no alignment; 1, 2, 3, 4 give 0x01020304.
std::uint32_t ReadRecordVersion(const void* image) {
  const auto* bytes = static_cast<const std::uint8_t*>(image);
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

void WriteRecordVersion(ProgramRecord& record, std::uint32_t version) {
  record.version[0] = static_cast<std::uint8_t>(version >> 24);
  record.version[1] = static_cast<std::uint8_t>(version >> 16);
  record.version[2] = static_cast<std::uint8_t>(version >> 8);
  record.version[3] = static_cast<std::uint8_t>(version);
}

ProgramRecord MakeInitRecord(std::uint8_t routing, std::uint8_t midiTarget) {
  ProgramRecord record;
  // Clears the padding too, so equal records have equal bytes.
  std::memset(&record, 0, sizeof record);
  WriteRecordVersion(record, kProgramRecordVersion);
  std::memcpy(record.name, "Init", 5);
  record.unitIndex = kUnitIndexNone;
  record.routing = routing;
  record.midiTarget = midiTarget;
  record.audioEnabled = 1;
  record.multiMsb = record.multiLsb = record.multiProgram = kNoPatch;
  record.singleMsb = record.singleLsb = record.singleProgram = kNoPatch;
  return record;
}

void TerminateRecordNames(ProgramRecord& record) {
  // A name that fills its field loses its last character.
  record.name[kProgramNameBytes - 1] = 0;
  record.unitName[kUnitNameBytes - 1] = 0;
}

ProgramRecord UpgradeOldRecord(const void* oldImage, const ProgramRecord& init) {
  ProgramRecord record = init;
  // Fields beyond the old size keep init's values. The copy brings the old version along, so the
  // current one is written after it.
  std::memcpy(&record, oldImage, kProgramRecordOldBytes);
  WriteRecordVersion(record, kProgramRecordVersion);
  record.manualAddress = 0;
  record.manualAddressValid = 0;
  return record;
}
