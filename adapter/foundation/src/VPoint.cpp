/*
 * Wraps an x and y pair as an object and converts it to and from binary files, XML and "x,y" text.
 * The class initializer makes one shared zero point, and the finalizer takes it out of its slot
 * and releases it.
 */
#include "VPoint.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>

#include "NumberParsing.h"
#include "VAIFile.h"
#include "VString.h"
#include "VStringTokenizer.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_pointRecord{nullptr};
std::atomic<VPoint*> g_zeroPoint{nullptr};

VObject* MakePoint(VClass*) { return new (std::nothrow) VPoint(); }

void InitializePointClass(VClass*) { g_zeroPoint.store(new (std::nothrow) VPoint()); }

void FinalizePointClass(VClass*) {
  if (VPoint* zero = g_zeroPoint.exchange(nullptr)) zero->Release();
}

// A coordinate read from text: atol, then negative values become 0.
std::int32_t NonNegative(const VString& token) {
  std::int64_t value = ParseLong(token.CString());
  // Clamped in 64 bits before the cast, so 3000000000 becomes 2147483647 instead of wrapping to a
  // negative number.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

VClass* VPoint::StaticClass() {
  return VClass::Obtain(g_pointRecord, {"VPoint", &VObject::StaticClass, &MakePoint, &InitializePointClass,
                                        &FinalizePointClass, sizeof(VPoint)});
}

// StaticClass comes first, so that the class initializer can store the point before it is read.
// The result is shared, carries no reference for the caller and is null if its allocation failed.
VPoint* VPoint::ZeroPoint() {
  StaticClass();
  return g_zeroPoint.load();
}

VPoint::VPoint() : VObject(VPoint::StaticClass()) {}

VPoint::VPoint(const SPoint& point) : VObject(VPoint::StaticClass()), m_point(point) {}

VPoint::VPoint(const VPoint& other) : VObject(other), m_point(other.m_point) {}

// Only the coordinates are assigned: the reference count belongs to this object and its holders,
// not to its value.
VPoint& VPoint::operator=(const VPoint& other) {
  m_point = other.m_point;
  return *this;
}

VPoint::~VPoint() = default;

VPoint* VPoint::Copy() { return new (std::nothrow) VPoint(m_point); }

// Both branches must keep x before y, because no names are written. The casts keep the bit
// pattern, so negative values survive.
void VPoint::Serialize(VAIFile& file) {
  if (file.IsReading()) {
    m_point.x = static_cast<std::int32_t>(file.Read32());
    m_point.y = static_cast<std::int32_t>(file.Read32());
  } else {
    file.Write32(static_cast<std::uint32_t>(m_point.x)).Write32(static_cast<std::uint32_t>(m_point.y));
  }
}

bool VPoint::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  file.SerializeInt("x", &m_point.x);
  file.SerializeInt("y", &m_point.y);
  return true;
}

VString VPoint::Description() {
  VString text;
  text.Format("[%s] x:%i y:%i", GetClass() ? GetClassName() : "<nil>", m_point.x, m_point.y);
  return text;
}

// The caller receives a reference to release, or null when no string could be made.
VString* VPoint::GetTextValue() {
  VString* text = VString::Create();
  if (text) text->Format("%li,%li", static_cast<long>(m_point.x), static_cast<long>(m_point.y));
  return text;
}

// Missing parts stay 0 and negative ones become 0: "7" gives (7, 0) and "-3,4" gives (0, 4). Null
// counts as empty text.
void VPoint::SetTextValue(const char* text) {
  std::int32_t values[2] = {};
  VStringTokenizer tokenizer(text ? text : "", ',');
  VString token;
  for (std::int32_t& value : values) {
    if (!tokenizer.NextTokenInto(token)) break;
    value = NonNegative(token);
  }
  m_point = {values[0], values[1]};
}

}  // namespace VFoundation
