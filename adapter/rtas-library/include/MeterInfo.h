#pragma once
// One meter of an effect process: its name, type and orientation, which never change, and
// the level, reader tag and clip flag that the meter cache keeps for it. The cache reads and
// writes those three under its own lock; ask the cache, not the meter, while pollers run.
#include <cstdint>
#include <string>

#include "host_abi.h"

// Level, reader tag and clip flag of one meter, packed as the plain cache keeps them.
#pragma pack(push, 1)
struct MeterEntry {
  std::int32_t level = 0;
  std::uint8_t readerTag = 'a';
  std::uint8_t clip = 0;
};
#pragma pack(pop)
static_assert(sizeof(MeterEntry) == 6);

class MeterInfo {
 public:
  explicit MeterInfo(EMeterType type) : MeterInfo(nullptr, type, 0) {}
  MeterInfo(const char* name, EMeterType type, EMeterOrientation orientation)
      : m_name(name ? name : ""), m_type(type), m_orientation(orientation) {}

  const std::string& GetName() const { return m_name; }
  EMeterType GetType() const { return m_type; }
  EMeterOrientation GetOrientation() const { return m_orientation; }

  MeterEntry& Entry() { return m_entry; }
  const MeterEntry& Entry() const { return m_entry; }

 private:
  std::string m_name;
  EMeterType m_type;
  EMeterOrientation m_orientation;
  MeterEntry m_entry;
};
