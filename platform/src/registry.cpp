/*
 * Implements the registry calls on top of folders, one per key, with values as files inside them.
 * A call turns its handle into a KeyRecord, splits any subkey path into names, and lets regstore
 * do the file work below the record's folder. Keys can be deleted by others while a handle is
 * open, so errors pass through Settle, which tells a missing entry from a deleted key. Reads share
 * Deliver and CopyName for the caller's buffers, and opening and creating share OpenOrCreate.
 */
#include "win/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "registry_defaults.h"
#include "registry_keys.h"
#include "registry_names.h"
#include "registry_store.h"
#include "win/error.h"

namespace win {

namespace {

using regkeys::KeyPtr;
using regstore::EntryKind;

constexpr long long kFileTimeEpochOffset = 11644473600LL;  // seconds from 1601 to 1970

// Splits a subkey path at '\'. One trailing '\' is allowed; any other empty name is not.
DWORD SplitPath(const char* subKey, std::vector<std::string_view>& parts) {
  parts.clear();
  if (!subKey || !*subKey) return ERROR_SUCCESS;
  std::string_view rest(subKey);
  // "Software\" becomes "Software". A lone "\" becomes empty text, which the loop then rejects as
  // an empty name.
  if (rest.back() == '\\') rest.remove_suffix(1);
  while (true) {
    std::size_t sep = rest.find('\\');
    std::string_view part = rest.substr(0, sep);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    // The parts are views into the caller's string and are valid only as long as it is.
    parts.push_back(part);
    if (sep == std::string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(sep + 1);
  }
}

// A failure inside a key whose folder has gone means the key was deleted meanwhile.
DWORD Settle(const regkeys::KeyRecord& record, DWORD err) {
  // Only the two not-found errors are ambiguous, so the extra look at the folder is spent on them
  // alone.
  if ((err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) && regkeys::CheckAlive(record) != ERROR_SUCCESS) {
    return ERROR_KEY_DELETED;
  }
  return err;
}

// Resolves a handle and checks that its key still exists.
KeyPtr LiveKey(HKEY key, DWORD& err) {
  KeyPtr record = regkeys::Resolve(key, err);
  // Resolve has already checked or recreated a predefined key's folder; only ordinary handles
  // still need the check.
  if (record && !record->predefined) {
    err = regkeys::CheckAlive(*record);
    if (err != ERROR_SUCCESS) record.reset();
  }
  return record;
}

// Goes down one name at a time, creating missing folders only when `create` is set. Errors are
// settled against the starting key: a missing name under a live key stays not found, while a
// vanished starting key reports ERROR_KEY_DELETED. With no parts the result is the starting folder
// itself.
DWORD WalkPath(const regkeys::KeyRecord& record, const std::vector<std::string_view>& parts, bool create,
               std::string& dir, bool& created) {
  dir = record.dir;
  created = false;
  for (std::string_view part : parts) {
    std::string next;
    DWORD err = create ? regstore::CreateSubKey(dir, part, next, created) : regstore::FindSubKey(dir, part, next);
    if (err != ERROR_SUCCESS) return Settle(record, err);
    dir = std::move(next);
  }
  return ERROR_SUCCESS;
}

// Most opens find an existing key: one look at the whole path settles them. Hashed
// names need their stored names checked, so they take the walk.
bool OpenDirectly(const regkeys::KeyRecord& record, const std::vector<std::string_view>& parts, KeyPtr& opened) {
  std::string dir = record.dir;
  for (std::string_view part : parts) {
    std::string entry = regnames::KeyEntry(part);
    if (regnames::IsHashedEntry(entry)) return false;
    dir += '/';
    dir += entry;
  }
  // Any failure here just means "not settled": the caller then walks the path, which creates the
  // missing keys or finds the exact error.
  return regkeys::MakeRecord(dir, opened) == ERROR_SUCCESS;
}

// Shared by open and create. The result is nulled before anything can fail, so a failed call
// leaves no stale handle behind. An empty path on an ordinary key yields a second, independent
// handle to the same folder, which must be closed separately.
LONG OpenOrCreate(HKEY key, const char* subKey, bool create, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string_view> parts;
  DWORD err = SplitPath(subKey, parts);
  if (err != ERROR_SUCCESS) return static_cast<LONG>(err);
  KeyPtr record = LiveKey(key, err);
  if (!record) return static_cast<LONG>(err);
  // A predefined key opened without a path is its own result: no table entry is made, and
  // RegCloseKey accepts the handle without doing anything.
  if (parts.empty() && record->predefined) {
    *result = key;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  KeyPtr opened;
  // Stays false when OpenDirectly succeeds, so a create call that finds the key there reports it
  // as existing.
  bool created = false;
  if (!OpenDirectly(*record, parts, opened)) {
    std::string dir;
    err = WalkPath(*record, parts, create, dir, created);
    if (err != ERROR_SUCCESS) return static_cast<LONG>(err);
    err = regkeys::MakeRecord(dir, opened);
    // The folder can vanish between the walk and this look at it.
    if (err != ERROR_SUCCESS) return static_cast<LONG>(Settle(*record, err));
  }
  *result = regkeys::Register(std::move(opened));
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The size a read reports: texts get a NUL when they were stored without one.
std::size_t DeliveredSize(const regstore::StoredValue& value) {
  // A text stored as the 3 bytes "abc" is reported as 4, one stored with its NUL keeps its size,
  // and an empty text is reported as 1. Other types are reported as stored.
  bool addNul = IsText(value.type) && (value.data.empty() || value.data.back() != '\0');
  return value.data.size() + (addNul ? 1 : 0);
}

// Answers a read in the usual two steps: null `data` only reports type and size, and a second call
// fetches the bytes. A buffer that is too small receives nothing, but `dataSize` is set to the
// size needed. Callers must have ruled out `data` without `dataSize`, since it is read here
// unchecked.
LONG Deliver(const regstore::StoredValue& value, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (type) *type = value.type;
  std::size_t needed = DeliveredSize(value);
  if (data) {
    if (*dataSize < needed) {
      *dataSize = static_cast<DWORD>(needed);
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.data(), value.data.size());
    // Writes the NUL that DeliveredSize counted but the store does not hold.
    if (needed > value.data.size()) data[value.data.size()] = 0;
  }
  if (dataSize) *dataSize = static_cast<DWORD>(needed);
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer sized in characters with the NUL.
bool CopyName(const std::string& name, char* buffer, DWORD* size) {
  // "Path" needs a size of 5 and is reported back as 4, without the NUL. On failure neither the
  // buffer nor the size is touched.
  if (name.size() + 1 > *size) return false;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return true;
}

// FILETIME counts 100-nanosecond ticks from 1601, split into two 32-bit halves. Unix time 0 gives
// 11644473600 * 10,000,000 = 116444736000000000 ticks; 250 extra nanoseconds add 2, as the rest is
// cut off.
FILETIME ToFileTime(const timespec& t) {
  unsigned long long ticks =
      (static_cast<unsigned long long>(t.tv_sec + kFileTimeEpochOffset) * 10'000'000ULL) + t.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// A folder that can no longer be examined gives a zero time rather than failing the whole call.
void FillLastWrite(const std::string& dir, FILETIME* lastWriteTime) {
  if (!lastWriteTime) return;
  struct stat st {};
  *lastWriteTime = ::stat(dir.c_str(), &st) == 0 ? ToFileTime(st.st_mtim) : FILETIME{0, 0};
}

}  // namespace

// Only the key, the path and the two outputs matter here; class, options, access and security
// arguments have no effect.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD /*reserved*/, const char* /*keyClass*/, DWORD /*options*/,
                    REGSAM /*access*/, const void* /*securityAttributes*/, HKEY* result, DWORD* disposition) {
  return OpenOrCreate(key, subKey, true, result, disposition);
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD /*options*/, REGSAM /*access*/, HKEY* result) {
  return OpenOrCreate(key, subKey, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  if (regkeys::IsPredefined(key)) return ERROR_SUCCESS;
  return regkeys::Unregister(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  DWORD err = 0;
  KeyPtr record = LiveKey(key, err);
  if (!record) return static_cast<LONG>(err);
  regstore::StoredValue value;
  err = regstore::ReadValue(record->dir, name ? name : "", value);
  // A built-in value stands in only when nothing is stored and the key still exists; without the
  // second check a deleted key could still answer with one.
  if (err == ERROR_FILE_NOT_FOUND && regkeys::CheckAlive(*record) == ERROR_SUCCESS &&
      regdefaults::BuiltInValue(record->dir, name ? name : "", value))
    err = ERROR_SUCCESS;
  if (err != ERROR_SUCCESS) return static_cast<LONG>(Settle(*record, err));
  return Deliver(value, type, data, dataSize);
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size > 0) return ERROR_INVALID_PARAMETER;
  DWORD err = 0;
  KeyPtr record = LiveKey(key, err);
  if (!record) return static_cast<LONG>(err);
  // Null data with size 0 is allowed and stores an empty value.
  std::string_view bytes = data ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view();
  return static_cast<LONG>(Settle(*record, regstore::WriteValue(record->dir, name ? name : "", type, bytes)));
}

LONG RegDeleteValue(HKEY key, const char* name) {
  DWORD err = 0;
  KeyPtr record = LiveKey(key, err);
  if (!record) return static_cast<LONG>(err);
  return static_cast<LONG>(Settle(*record, regstore::DeleteValue(record->dir, name ? name : "")));
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  DWORD err = SplitPath(subKey, parts);
  if (err != ERROR_SUCCESS) return static_cast<LONG>(err);
  KeyPtr record = LiveKey(key, err);
  if (!record) return static_cast<LONG>(err);
  // An empty path names the key itself, so its folder is cut at the last '/': "/r/a/b" is deleted
  // as entry "b" of "/r/a". Predefined keys are refused.
  if (parts.empty()) {
    if (record->predefined) return ERROR_ACCESS_DENIED;
    std::size_t slash = record->dir.rfind('/');
    return static_cast<LONG>(
        Settle(*record, regstore::DeleteSubKey(record->dir.substr(0, slash), record->dir.substr(slash + 1))));
  }
  // The last name is the key to delete; the names before it lead to its parent. With a single name
  // the parent is the handle's own key.
  std::string_view last = parts.back();
  parts.pop_back();
  std::string parentDir;
  bool created = false;
  err = WalkPath(*record, parts, false, parentDir, created);
  if (err != ERROR_SUCCESS) return static_cast<LONG>(err);
  std::string subDir;
  // Looked up first, so a missing key reports its error before any delete is tried.
  err = regstore::FindSubKey(parentDir, last, subDir);
  if (err == ERROR_SUCCESS) err = regstore::DeleteSubKey(parentDir, regnames::KeyEntry(last));
  return static_cast<LONG>(Settle(*record, err));
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  DWORD err = 0;
  // Resolve is enough here, because EntryAt checks the folder's identity itself.
  KeyPtr record = regkeys::Resolve(key, err);
  if (!record) return static_cast<LONG>(err);
  regstore::StoredValue value;
  // A value deleted after the listing was taken: list again once.
  for (bool refresh : {false, true}) {
    std::string entry;
    err = regkeys::EntryAt(*record, EntryKind::Values, index, refresh, entry);
    if (err != ERROR_SUCCESS) return static_cast<LONG>(err);
    err = regstore::ReadValueFile(record->dir + "/" + entry, value);
    // Success and other errors end the loop. A file missing again after the fresh listing leaves
    // the not-found error for Settle.
    if (err != ERROR_FILE_NOT_FOUND) break;
  }
  if (err != ERROR_SUCCESS) return static_cast<LONG>(Settle(*record, err));
  // The name is delivered before the data, so a short name buffer ends the call without reporting
  // a data size.
  if (!CopyName(value.name, name, nameSize)) return ERROR_MORE_DATA;
  return Deliver(value, type, data, dataSize);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/, char* keyClass,
                  DWORD* classSize, FILETIME* lastWriteTime) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  DWORD err = 0;
  KeyPtr record = regkeys::Resolve(key, err);
  if (!record) return static_cast<LONG>(err);
  std::string entry;
  for (bool refresh : {false, true}) {
    // The first round may use a cached listing; if its entry has gone from disk, the second round
    // forces a new one.
    err = regkeys::EntryAt(*record, EntryKind::SubKeys, index, refresh, entry);
    if (err != ERROR_SUCCESS) return static_cast<LONG>(err);
    struct stat st {};
    if (::stat((record->dir + "/" + entry).c_str(), &st) == 0) break;
  }
  std::string subName = regstore::SubKeyName(record->dir, entry);
  if (!CopyName(subName, name, nameSize)) return ERROR_MORE_DATA;
  // Key classes are not stored, so the class always reads as empty text of length 0.
  if (keyClass && classSize && *classSize > 0) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  FillLastWrite(record->dir + "/" + entry, lastWriteTime);
  return ERROR_SUCCESS;
}

// Lists the folder afresh rather than using the enumeration snapshots. The longest name lengths
// exclude the NUL, so a buffer for RegEnumValue or RegEnumKeyEx needs one character more, while
// the largest value size includes a NUL that a read would add. Each output may be null.
LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD* /*reserved*/, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueSize, DWORD* securityDescriptorSize, FILETIME* lastWriteTime) {
  DWORD err = 0;
  KeyPtr record = LiveKey(key, err);
  if (!record) return static_cast<LONG>(err);
  std::vector<std::string> keyEntries;
  std::vector<std::string> valueEntries;
  err = regstore::ListEntries(record->dir, EntryKind::SubKeys, keyEntries);
  if (err == ERROR_SUCCESS) err = regstore::ListEntries(record->dir, EntryKind::Values, valueEntries);
  if (err != ERROR_SUCCESS) return static_cast<LONG>(Settle(*record, err));

  std::size_t longestKey = 0;
  for (const auto& entry : keyEntries) {
    longestKey = std::max(longestKey, regstore::SubKeyName(record->dir, entry).size());
  }
  std::size_t longestName = 0;
  std::size_t largestValue = 0;
  DWORD valueCount = 0;
  for (const auto& entry : valueEntries) {
    regstore::StoredValue value;
    // A value that vanished after the listing or cannot be read is left out of the count and the
    // maxima.
    if (regstore::ReadValueFile(record->dir + "/" + entry, value) != ERROR_SUCCESS) continue;
    ++valueCount;
    longestName = std::max(longestName, value.name.size());
    largestValue = std::max(largestValue, DeliveredSize(value));
  }
  if (keyClass && classSize && *classSize > 0) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(keyEntries.size());
  if (maxSubKeyLength) *maxSubKeyLength = static_cast<DWORD>(longestKey);
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = valueCount;
  if (maxValueNameLength) *maxValueNameLength = static_cast<DWORD>(longestName);
  if (maxValueSize) *maxValueSize = static_cast<DWORD>(largestValue);
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  FillLastWrite(record->dir, lastWriteTime);
  return ERROR_SUCCESS;
}

}  // namespace win
