/*
 * Keeps a run of bytes that the object either owns, and releases with free, or only borrows
 * through SetBytes. Changing the length moves the contents into a new owned block, and Assign,
 * Copy and reading from a file first make sure that the bytes they write to are owned.
 */
#include "VData.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

#include "VAIFile.h"
#include "VException.h"
#include "VString.h"

namespace VFoundation {

namespace {

VClassSlot g_dataRecord{nullptr};

VObject* MakeData(VClass*) { return new (std::nothrow) VData(); }

}  // namespace

VClass* VData::StaticClass() {
  return VClass::Obtain(g_dataRecord, {"VData", &VObject::StaticClass, &MakeData, nullptr, nullptr, sizeof(VData)});
}

VData::VData(std::uint32_t length, VClass* record) : VObject(record ? record : VData::StaticClass()) {
  if (length > 0) {
    m_bytes = static_cast<std::uint8_t*>(std::calloc(length, 1));
    if (m_bytes) {
      m_length = length;
      m_owned = true;
    }
  }
}

VData::~VData() { FreeBytes(); }

void VData::FreeBytes() {
  if (m_owned) std::free(m_bytes);
  m_bytes = nullptr;
  m_length = 0;
  m_owned = false;
}

bool VData::SetLength(std::uint32_t length, bool keep) {
  // An equal length returns before ownership is looked at, so a borrowed block stays borrowed.
  if (length == m_length) return true;
  if (length == 0) {
    FreeBytes();
    return true;
  }
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(length));
  if (!bytes) throw VException(1, this, "Error setting VData length");
  // Growing from 4 to 10 bytes copies 4 and leaves the other 6 uninitialized. The old block is
  // freed only afterwards, so a failed allocation leaves the object as it was.
  if (keep && m_bytes) std::memcpy(bytes, m_bytes, length < m_length ? length : m_length);
  FreeBytes();
  m_bytes = bytes;
  m_length = length;
  m_owned = true;
  return true;
}

void VData::SetBytes(void* bytes, std::uint32_t length, bool owned) {
  // Passing the pointer already held must not free it; only the length and ownership change then.
  if (bytes != m_bytes) FreeBytes();
  m_bytes = static_cast<std::uint8_t*>(bytes);
  m_length = bytes ? length : 0;
  m_owned = bytes ? owned : false;
}

void VData::MakeOwned() {
  if (m_owned || !m_bytes) return;
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(m_length));
  if (!bytes) throw VException(1, this, "Error setting VData length");
  std::memcpy(bytes, m_bytes, m_length);
  m_bytes = bytes;
  m_owned = true;
}

void VData::Assign(const VData& other) {
  if (&other == this) return;
  SetLength(other.m_length, true);
  // SetLength may have returned early on a borrowed block of the same length; without this step
  // the copy would write into memory that belongs to someone else.
  MakeOwned();
  if (m_length > 0 && other.m_bytes) std::memcpy(m_bytes, other.m_bytes, m_length);
}

VData* VData::Copy() {
  auto* copy = new (std::nothrow) VData();
  if (!copy) return nullptr;
  try {
    copy->Assign(*this);
  } catch (...) {
    copy->Release();
    throw;
  }
  return copy;
}

void VData::Serialize(VAIFile& file) {
  if (file.IsReading()) {
    // Reading fills exactly the current length, so the length must be set beforehand.
    MakeOwned();
    file.ReadBytes(m_bytes, m_length);
  } else {
    file.WriteBytes(m_bytes, m_length);
  }
}

VString VData::Description() {
  const char* name = GetClass() ? GetClassName() : "<nil>";
  VString text;
  // The full address: pointers are 64 bits wide here.
  text.Format("[%s] Length: %li  Ptr: 0x%08" PRIXPTR "  Owned: %s", name, static_cast<long>(m_length),
              reinterpret_cast<std::uintptr_t>(m_bytes), m_owned ? "yes" : "no");
  return text;
}

bool VData::IsEqual(VObject* other) {
  return other && other->GetClass() == VData::StaticClass() && IsEqualToData(static_cast<VData*>(other));
}

bool VData::IsEqualToData(const VData* other) const {
  if (!other || other->m_length != m_length) return false;
  // Also covers two empty objects, whose pointers are both null.
  if (other->m_bytes == m_bytes) return true;
  return m_bytes && other->m_bytes && std::memcmp(m_bytes, other->m_bytes, m_length) == 0;
}

}  // namespace VFoundation
