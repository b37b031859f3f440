#pragma once
// Open registry keys: the handle table and what each handle stands for.
#include <sys/types.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "registry_store.h"
#include "win/types.h"

namespace win::regkeys {

// A listing of a key folder, reused while the folder is unchanged, so that walking
// all values by index stays linear.
struct Snapshot {
  bool trusted = false;
  timespec mtime{};
  std::vector<std::string> entries;
};

// Which folder a key is: a folder made later under the same path, even one that got the
// same inode number back, is another key.
struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool hasBirth = false;
  timespec birth{};
  bool operator==(const FolderId& other) const;
};

struct KeyRecord {
  std::string dir;
  FolderId id;
  bool predefined = false;
  std::mutex mutex;  // guards the snapshots
  Snapshot values;
  Snapshot subKeys;
};

using KeyPtr = std::shared_ptr<KeyRecord>;

bool IsPredefined(HKEY key);

// The record of a live handle, or null with ERROR_INVALID_HANDLE. Predefined keys
// resolve below the current root, their folders created on demand, and are checked alive.
KeyPtr Resolve(HKEY key, DWORD& err);

// A record for an existing key folder.
DWORD MakeRecord(const std::string& dir, KeyPtr& out);
HKEY Register(KeyPtr record);
// False when the handle is not in the table.
bool Unregister(HKEY key);

// ERROR_KEY_DELETED when the folder is gone or is no longer the one that was opened.
DWORD CheckAlive(const KeyRecord& record);

// The entry at `index` in enumeration order; ERROR_NO_MORE_ITEMS past the end.
// `refresh` forces a new listing (an entry vanished after it was listed).
DWORD EntryAt(KeyRecord& record, regstore::EntryKind kind, DWORD index, bool refresh, std::string& entry);

}  // namespace win::regkeys
