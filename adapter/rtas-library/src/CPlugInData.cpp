/*
 * Gives typed access by byte offset to a data block that can be shared with the host. The getters
 * and setters go through Read and Write, which keep a private shadow copy in step with the shared
 * block once m_shared is set. DescribeToHost hands over the address of m_shared, so values written
 * earlier wait in the shadow and are copied across when that pointer changes.
 */
#include "CPlugInData.h"

#include <cstring>
#include <new>

#include "CDescriptorBuilder.h"
#include "HostStructureService.h"
#include "PlugInModelError.h"

CPlugInData::CPlugInData() { RegisterWithHost(this, plugin_kind::kData); }

CPlugInData::~CPlugInData() {
  UnregisterFromHost(this);
  m_shadow.reset();
  ClearFields();
}

std::uint8_t* CPlugInData::Shadow() {
  if (!m_shadow) {
    if (GetSize() == 0) ThrowModelError(-9060);
    // The trailing () zeroes the block, so without a shared block a value read before its first
    // write is zero.
    m_shadow.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(GetSize())]());
    if (!m_shadow) ThrowModelError(-9006);
  }
  return m_shadow.get();
}

void CPlugInData::Read(std::int32_t offset, void* value, std::int32_t width) {
  std::uint8_t* shadow = Shadow();
  // Subtracting width, not adding it to offset, avoids overflow for large offsets. With size 12
  // and width 8, offset 4 is the last one accepted.
  if (offset < 0 || offset > GetSize() - width) ThrowModelError(-1);
  // The shared block wins over the shadow, so a change made there is seen by the next read.
  if (m_shared) std::memcpy(shadow + offset, static_cast<std::uint8_t*>(m_shared) + offset, width);
  std::memcpy(value, shadow + offset, width);
}

void CPlugInData::Write(std::int32_t offset, const void* value, std::int32_t width) {
  std::uint8_t* shadow = Shadow();
  if (offset < 0 || offset > GetSize() - width) ThrowModelError(-1);
  if (m_shared) std::memcpy(static_cast<std::uint8_t*>(m_shared) + offset, value, width);
  std::memcpy(shadow + offset, value, width);
}

double CPlugInData::GetDouble(std::int32_t offset) {
  double value;
  Read(offset, &value, sizeof value);
  return value;
}

float CPlugInData::GetFloat(std::int32_t offset) {
  float value;
  Read(offset, &value, sizeof value);
  return value;
}

std::int32_t CPlugInData::GetLong(std::int32_t offset) {
  std::int32_t value;
  Read(offset, &value, sizeof value);
  return value;
}

void* CPlugInData::GetPointer(std::int32_t offset) {
  void* value;
  Read(offset, &value, sizeof value);
  return value;
}

void CPlugInData::SetDouble(std::int32_t offset, double value) { Write(offset, &value, sizeof value); }
void CPlugInData::SetFloat(std::int32_t offset, float value) { Write(offset, &value, sizeof value); }
void CPlugInData::SetLong(std::int32_t offset, std::int32_t value) { Write(offset, &value, sizeof value); }
void CPlugInData::SetPointer(std::int32_t offset, void* value) { Write(offset, &value, sizeof value); }

std::int32_t CPlugInData::DescribeToHost() {
  void* before = m_shared;
  CDescriptorBuilder builder;
  builder.AddWord(1);
  builder.AddWord(static_cast<std::uintptr_t>(GetDataKind()));
  builder.AddWord(static_cast<std::uintptr_t>(GetSize()));
  builder.AddPointer(&m_shared);
  std::int32_t result = ::DescribeToHost(this, builder.Build());
  // With an unchanged pointer the copy is skipped, since the shadow may be older than the values
  // in the shared block.
  if (m_shared != before) CopyShadowToShared();
  return result;
}

void CPlugInData::CopyShadowToShared() {
  if (m_shared && m_shadow) std::memcpy(m_shared, m_shadow.get(), static_cast<std::size_t>(GetSize()));
}
