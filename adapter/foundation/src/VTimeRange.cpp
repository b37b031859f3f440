/*
 * Keeps a time span as a start and a duration, both doubles, and copies, compares, prints and
 * stores it. Binary storage uses the same calls in both directions, with the mode of the file
 * deciding whether the fields are read or written.
 */
#include "VTimeRange.h"

#include <bit>
#include <cstdint>
#include <new>

#include "VAIFile.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_timeRangeRecord{nullptr};

VObject* MakeTimeRange(VClass*) { return new (std::nothrow) VTimeRange(); }

// The 64 bits are moved unchanged, so a value comes back exactly as it was written.
void SerializeDouble(VAIFile& file, double& value) {
  if (file.IsReading()) {
    value = std::bit_cast<double>(file.Read64());
  } else {
    file.Write64(std::bit_cast<std::uint64_t>(value));
  }
}

}  // namespace

VClass* VTimeRange::StaticClass() {
  return VClass::Obtain(g_timeRangeRecord,
                        {"VTimeRange", &VObject::StaticClass, &MakeTimeRange, nullptr, nullptr, sizeof(VTimeRange)});
}

VTimeRange::VTimeRange(double start, double duration)
    : VObject(VTimeRange::StaticClass()), m_start(start), m_duration(duration) {}

VTimeRange::~VTimeRange() = default;

VTimeRange* VTimeRange::Copy() { return new (std::nothrow) VTimeRange(m_start, m_duration); }

void VTimeRange::Serialize(VAIFile& file) {
  // The order is part of the stored format: swapping these calls would exchange the two fields of
  // existing data.
  SerializeDouble(file, m_start);
  SerializeDouble(file, m_duration);
}

bool VTimeRange::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  file.SerializeDouble("startTime", &m_start);
  file.SerializeDouble("duration", &m_duration);
  return true;
}

VString VTimeRange::Description() {
  VString text;
  text.Format("[%s] start:%.4f duration:%.4f", GetClassName(), m_start, m_duration);
  return text;
}

bool VTimeRange::IsEqual(VObject* other) {
  if (!other || other->GetClass() != GetClass()) return false;
  const auto* theirs = static_cast<const VTimeRange*>(other);
  // No tolerance is applied: a start of 0.3 differs from one computed as 0.1 + 0.2.
  return theirs->m_start == m_start && theirs->m_duration == m_duration;
}

}  // namespace VFoundation
