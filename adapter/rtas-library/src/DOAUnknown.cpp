/*
 * Reference-counted base for COM-style objects that can be part of a larger one. The constructor
 * sets m_outer to the caller's outer object, or to the embedded m_self when there is none. m_self
 * forwards its three IUnknown calls to the nondelegating methods, which keep the object's own
 * count and answer its own interfaces. A global atomic counter follows how many such objects
 * exist.
 */
#include "DOAUnknown.h"

#include <atomic>

namespace DOA {

namespace {
std::atomic<std::int32_t> g_liveObjects{0};
}

CUnknown::CUnknown(IUnknown* outer) : m_outer(outer ? outer : &m_self) { ++g_liveObjects; }

CUnknown::~CUnknown() { --g_liveObjects; }

std::int32_t CUnknown::NondelegatingQueryInterface(const GUID& id, void** out) {
  if (!out) return kNoInterface;
  // Hands out the nondelegating side, so the caller counts on this object itself and not on an
  // outer one.
  if (IsEqualID(id, IID_IUnknown)) return GetInterface(static_cast<INondelegatingUnknown*>(this), out);
  *out = nullptr;
  return kNoInterface;
}

std::uint32_t CUnknown::NondelegatingAddRef() { return ++m_count; }

std::uint32_t CUnknown::NondelegatingRelease() {
  if (--m_count == 0) {
    // The count is a member, so after the delete only the literal 0 may be returned.
    delete this;
    return 0;
  }
  return m_count;
}

std::int32_t CUnknown::GetInterface(IUnknown* interface, void** out) {
  *out = interface;
  if (interface) interface->AddRef();
  return 0;
}

std::int32_t CUnknown::GetInterface(INondelegatingUnknown* interface, void** out) {
  *out = interface;
  if (interface) interface->NondelegatingAddRef();
  return 0;
}

std::int32_t CUnknown::Self::QueryInterface(const GUID& id, void** out) {
  return m_owner->NondelegatingQueryInterface(id, out);
}

std::uint32_t CUnknown::Self::AddRef() { return m_owner->NondelegatingAddRef(); }

// The owner, and this member with it, may be gone once the call returns.
std::uint32_t CUnknown::Self::Release() { return m_owner->NondelegatingRelease(); }

std::int32_t CUnknown::LiveObjectCount() { return g_liveObjects.load(); }

}  // namespace DOA
