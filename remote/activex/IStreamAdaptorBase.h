#pragma once
// An IStream whose data is a prefix followed by the bytes of a source that subclasses
// read. Only reading is offered; every other stream operation answers E_NOTIMPL. The
// count starts at 0; the adaptor deletes itself when it drops back to 0.
#include <atomic>
#include <string>

#include "OleInit.h"
#include "win/ole_objects.h"

namespace pelremote {

class IStreamAdaptorBase : public win::IStream {
 public:
  IStreamAdaptorBase() = default;

  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }

  win::HRESULT QueryInterface(const win::IID& iid, void** object) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;
  win::HRESULT Read(void* buffer, win::ULONG count, win::ULONG* read) override;
  win::HRESULT Write(const void* buffer, win::ULONG count, win::ULONG* written) override;
  win::HRESULT Seek(std::int64_t move, win::DWORD origin, std::uint64_t* position) override;
  win::HRESULT SetSize(std::uint64_t size) override;
  win::HRESULT CopyTo(win::IStream* target, std::uint64_t count, std::uint64_t* read, std::uint64_t* written) override;
  win::HRESULT Commit(win::DWORD flags) override;
  win::HRESULT Revert() override;
  win::HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, win::DWORD type) override;
  win::HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, win::DWORD type) override;
  win::HRESULT Stat(win::STATSTG* stat, win::DWORD flags) override;
  win::HRESULT Clone(win::IStream** copy) override;

 protected:
  virtual ~IStreamAdaptorBase() = default;
  // Reads up to `count` bytes of the source; answers how many came.
  virtual win::ULONG ReadSource(void* buffer, win::ULONG count) = 0;

 private:
  std::atomic<win::LONG> refCount_{0};
  OleInit oleInit_;
  std::string prefix_;
};

}  // namespace pelremote
