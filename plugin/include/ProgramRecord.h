#pragma once
// One program of the streaming plug-in and, byte for byte, its chunk format: a preset
// is one record, a bank the 128 records of the table one after the other. The image
// is little-endian apart from the version word, which is stored big-endian, so that
// chunks saved by earlier versions of the plug-in still load.
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kProgramRecordVersion = 0x00010001;
// The older layout: the same record cut after offset 111.
inline constexpr std::uint32_t kProgramRecordOldVersion = 0x00010000;
inline constexpr std::size_t kProgramRecordBytes = 120;
inline constexpr std::size_t kProgramRecordOldBytes = 112;
inline constexpr int kNumPrograms = 128;
inline constexpr std::size_t kBankBytes = kProgramRecordBytes * kNumPrograms;
inline constexpr std::size_t kOldBankBytes = kProgramRecordOldBytes * kNumPrograms;

inline constexpr std::size_t kProgramNameBytes = 24;
inline constexpr std::size_t kUnitNameBytes = 64;
// A patch field with this value names no patch.
inline constexpr std::uint8_t kNoPatch = 255;

inline constexpr std::int8_t kUnitIndexManual = -1;
inline constexpr std::int8_t kUnitIndexNone = -2;

struct ProgramRecord {
  std::uint8_t version[4];  // big-endian
  char name[kProgramNameBytes];
  char unitName[kUnitNameBytes];
  std::uint32_t unitAddress;  // IPv4, host order
  std::uint8_t unitNameValid;
  std::uint8_t unitAddressValid;
  std::int8_t unitIndex;
  std::uint8_t routing;
  std::uint8_t midiTarget;
  std::uint8_t audioEnabled;
  std::uint8_t autoSelect;
  std::uint8_t multiMsb;
  std::uint8_t multiLsb;
  std::uint8_t multiProgram;
  std::uint8_t singleMsb;
  std::uint8_t singleLsb;
  std::uint8_t singleProgram;
  std::uint8_t padding1[3];
  std::uint32_t manualAddress;  // IPv4, host order
  std::uint8_t manualAddressValid;
  std::uint8_t padding2[3];
};

static_assert(sizeof(ProgramRecord) == kProgramRecordBytes);
static_assert(offsetof(ProgramRecord, version) == 0);
static_assert(offsetof(ProgramRecord, name) == 4);
static_assert(offsetof(ProgramRecord, unitName) == 28);
static_assert(offsetof(ProgramRecord, unitAddress) == 92);
static_assert(offsetof(ProgramRecord, unitNameValid) == 96);
static_assert(offsetof(ProgramRecord, unitIndex) == 98);
static_assert(offsetof(ProgramRecord, singleProgram) == 108);
static_assert(offsetof(ProgramRecord, manualAddress) == 112);
static_assert(offsetof(ProgramRecord, manualAddressValid) == 116);

// The version word of a record image (at least 4 bytes).
std::uint32_t ReadRecordVersion(const void* image);
void WriteRecordVersion(ProgramRecord& record, std::uint32_t version);

// The record every program starts from, with the build's routing and target.
ProgramRecord MakeInitRecord(std::uint8_t routing, std::uint8_t midiTarget);

// Ends both texts inside their fields, whatever a loaded image held there.
void TerminateRecordNames(ProgramRecord& record);

// The current layout built from an older 112-byte image: no manual address.
ProgramRecord UpgradeOldRecord(const void* oldImage, const ProgramRecord& init);
