/*
 * Checks whether paths exist and reads whole regular files into VData objects. A shared instance
 * is made on first use and published atomically, without a lock.
 */
#include "VFileManager.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "VData.h"

namespace VFoundation {

namespace {

VClassSlot g_fileManagerRecord{nullptr};
std::atomic<VFileManager*> g_instance{nullptr};

VObject* MakeFileManager(VClass*) { return new (std::nothrow) VFileManager(); }

}  // namespace

VClass* VFileManager::StaticClass() {
  return VClass::Obtain(g_fileManagerRecord, {"VFileManager", &VObject::StaticClass, &MakeFileManager, nullptr, nullptr,
                                              sizeof(VFileManager)});
}

VFileManager::VFileManager(VClass* record) : VObject(record ? record : VFileManager::StaticClass()) {}

VFileManager::~VFileManager() {
  if (m_reference) m_reference->Release();
}

VFileManager* VFileManager::Instance() {
  VFileManager* instance = g_instance.load(std::memory_order_acquire);
  if (instance) return instance;
  auto* made = new (std::nothrow) VFileManager();
  if (!made) return nullptr;
  // Two threads may both get here with an object of their own. The loser's exchange fails and
  // loads the winner's pointer into instance, so it releases its own object and returns the shared
  // one.
  if (g_instance.compare_exchange_strong(instance, made, std::memory_order_acq_rel)) return made;
  made->Release();
  return instance;
}

bool VFileManager::FileExists(const char* path, bool* isFolder) {
  if (isFolder) *isFolder = false;
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
  // missing.
  if (!path || ::stat(path, &info) != 0) return false;
  if (isFolder) *isFolder = S_ISDIR(info.st_mode);
  return true;
}

VData* VFileManager::ReadFile(const char* path) {
  if (!path) return nullptr;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  // fopen opens folders too on Linux; only a regular file has a size to read.
  struct stat info {};
  // Asks the open handle, not the path, so the answer is about the file being read. The length
  // must fit 32 bits: 4294967295 bytes pass this check, one more is refused.
  if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<unsigned long long>(info.st_size) > std::numeric_limits<std::uint32_t>::max()) {
    std::fclose(file);
    return nullptr;
  }
  auto size = static_cast<std::uint32_t>(info.st_size);
  // An empty file still asks for one byte, because malloc(0) may return null and would look like a
  // failure.
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
  auto* data = bytes ? new (std::nothrow) VData() : nullptr;
  if (!data) {
    std::free(bytes);
    std::fclose(file);
    return nullptr;
  }
  std::size_t got = size > 0 ? std::fread(bytes, 1, size, file) : 0;
  // A file that shrank or failed while being read is not handed out as whole.
  bool complete = got == size && !std::ferror(file);
  std::fclose(file);
  if (!complete) {
    std::free(bytes);
    data->Release();
    return nullptr;
  }
  if (size > 0) {
    // Ownership passes to the VData, which frees with free, hence malloc above. An empty file
    // yields an empty object, not null.
    data->SetBytes(bytes, size, true);
  } else {
    std::free(bytes);
  }
  return data;
}

}  // namespace VFoundation
