/*
 * Keeps one process-wide table from handle values to shared objects, on which the calls below
 * work. RegisterHandle puts an object in, LookupHandle and WaitForSingleObject borrow it as a
 * shared_ptr, and CloseHandle takes it out. A borrowed pointer keeps its object alive even if
 * another thread closes the handle meanwhile.
 */
#include "win/handle.h"

#include <mutex>
#include <unordered_map>

#include "win/error.h"

namespace win {

namespace {

class HandleTable {
 public:
  HANDLE Add(std::shared_ptr<HandleObject> object) {
    // The handle is the object's address, read before the move empties the pointer. Registering
    // the same object twice leaves one entry, so one CloseHandle ends it.
    HANDLE handle = object.get();
    std::lock_guard lock(mutex_);
    objects_[handle] = std::move(object);
    return handle;
  }

  std::shared_ptr<HandleObject> Find(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second;
  }

  std::shared_ptr<HandleObject> Remove(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(handle);
    if (found == objects_.end()) return nullptr;
    // Moved out rather than destroyed here, so the object's destructor runs after the mutex is
    // released and may itself close other handles.
    std::shared_ptr<HandleObject> object = std::move(found->second);
    objects_.erase(found);
    return object;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HANDLE, std::shared_ptr<HandleObject>> objects_;
};

// Never destroyed: handles may still be closed from static destructors or other threads at exit.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

DWORD HandleObject::Wait(DWORD /*milliseconds*/) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Table().Add(std::move(object));
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind) {
  std::shared_ptr<HandleObject> object = Table().Find(handle);
  if (!object || object->Kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<HandleObject> object = Table().Remove(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object.reset();  // the object closes here unless another call is still using it
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<HandleObject> object = Table().Find(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // Wait runs without the table lock, so other threads can use and close handles during a long
  // wait.
  return object->Wait(milliseconds);
}

}  // namespace win
