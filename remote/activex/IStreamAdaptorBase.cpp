/*
 * Serves a COM stream out of a string prefix first and then out of whatever the subclass's
 * ReadSource yields, so a consumer sees one run of bytes. Bytes leave the prefix as they are read,
 * and there is no way back, as seeking and cloning are refused.
 */
#include "IStreamAdaptorBase.h"

#include <algorithm>
#include <cstring>

namespace pelremote {

using namespace win;

HRESULT IStreamAdaptorBase::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_FAIL;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG IStreamAdaptorBase::AddRef() { return static_cast<ULONG>(++refCount_); }

ULONG IStreamAdaptorBase::Release() {
  if (refCount_ <= 0) return 0;
  // The new count is kept in a local because delete this destroys the member before the return.
  const LONG left = --refCount_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// A read while prefix bytes remain gives prefix bytes only.
HRESULT IStreamAdaptorBase::Read(void* buffer, ULONG count, ULONG* read) {
  if (!prefix_.empty()) {
    // With 10 prefix bytes and a count of 64 this read gives 10; the next one goes to the source.
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(count, prefix_.size()));
    std::memcpy(buffer, prefix_.data(), n);
    prefix_.erase(0, n);
    if (read) *read = n;
    return S_OK;
  }
  const ULONG n = ReadSource(buffer, count);
  // Zero bytes together with S_OK is how the end of the source shows.
  if (read) *read = n;
  return S_OK;
}

HRESULT IStreamAdaptorBase::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::Seek(std::int64_t, DWORD, std::uint64_t*) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::SetSize(std::uint64_t) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::CopyTo(IStream*, std::uint64_t, std::uint64_t*, std::uint64_t*) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::Commit(DWORD) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::Revert() { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::LockRegion(std::uint64_t, std::uint64_t, DWORD) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::UnlockRegion(std::uint64_t, std::uint64_t, DWORD) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::Stat(STATSTG*, DWORD) { return E_NOTIMPL; }
HRESULT IStreamAdaptorBase::Clone(IStream**) { return E_NOTIMPL; }

}  // namespace pelremote
