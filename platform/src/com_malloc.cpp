// The task allocator. It knows its live blocks, so that DidAlloc and GetSize answer
// exactly and a foreign pointer is never freed.
#include <cstdlib>
#include <map>
#include <mutex>

#include "win/com.h"

namespace win {

namespace {

class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMalloc) {
      *object = static_cast<IMalloc*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The allocator lives as long as the process; the count is kept for callers that show it.
  ULONG AddRef() override {
    std::lock_guard guard(lock_);
    return ++count_;
  }
  ULONG Release() override {
    std::lock_guard guard(lock_);
    return count_ > 1 ? --count_ : 1;
  }
  void* Alloc(std::size_t bytes) override {
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    std::lock_guard guard(lock_);
    blocks_[block] = bytes;
    return block;
  }
  void* Realloc(void* block, std::size_t bytes) override {
    if (!block) return Alloc(bytes);
    if (bytes == 0) {
      Free(block);
      return nullptr;
    }
    std::lock_guard guard(lock_);
    auto found = blocks_.find(block);
    if (found == blocks_.end()) return nullptr;
    void* moved = std::realloc(block, bytes);
    if (!moved) return nullptr;
    blocks_.erase(found);
    blocks_[moved] = bytes;
    return moved;
  }
  void Free(void* block) override {
    if (!block) return;
    std::lock_guard guard(lock_);
    auto found = blocks_.find(block);
    if (found == blocks_.end()) return;
    blocks_.erase(found);
    std::free(block);
  }
  std::size_t GetSize(void* block) override {
    std::lock_guard guard(lock_);
    auto found = blocks_.find(block);
    return found == blocks_.end() ? static_cast<std::size_t>(-1) : found->second;
  }
  int DidAlloc(void* block) override {
    std::lock_guard guard(lock_);
    return blocks_.count(block) ? 1 : 0;
  }
  void HeapMinimize() override {}

 private:
  std::mutex lock_;
  ULONG count_ = 1;
  std::map<void*, std::size_t> blocks_;
};

TaskAllocator& Task() {
  static TaskAllocator* task = new TaskAllocator;  // never destroyed: blocks may outlive static destruction
  return *task;
}

}  // namespace

HRESULT CoGetMalloc(DWORD memoryContext, IMalloc** malloc) {
  if (!malloc) return E_POINTER;
  *malloc = nullptr;
  if (memoryContext != MEMCTX_TASK) return E_INVALIDARG;
  Task().AddRef();
  *malloc = &Task();
  return S_OK;
}

void* CoTaskMemAlloc(std::size_t bytes) { return Task().Alloc(bytes); }

void CoTaskMemFree(void* block) { Task().Free(block); }

}  // namespace win
