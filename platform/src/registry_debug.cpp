/*
 * Lists the values and subkeys of a key for inspection, without index-based enumeration. Both
 * lists open the key through the public call, take its folder from the handle table and then read
 * the store directly. Values therefore appear as stored: no NUL is added to texts and built-in
 * defaults are absent. A key that cannot be opened or listed gives an empty list.
 */
#include "registry_keys.h"
#include "registry_store.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/testing/registry.h"

namespace win::registry_debug {

namespace {

// The folder of `subKey` below `key`, read straight from the store.
bool FindDir(HKEY key, const char* subKey, std::string& dir) {
  HKEY opened = nullptr;
  if (RegOpenKeyEx(key, subKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  DWORD err = 0;
  regkeys::KeyPtr record = regkeys::Resolve(opened, err);
  // The path is copied out, so the handle can be closed before the folder is listed.
  if (record) dir = record->dir;
  RegCloseKey(opened);
  return record != nullptr;
}

}  // namespace

std::vector<Value> ListValues(HKEY key, const char* subKey) {
  std::vector<Value> values;
  std::string dir;
  std::vector<std::string> entries;
  if (!FindDir(key, subKey, dir) || regstore::ListEntries(dir, regstore::EntryKind::Values, entries) != ERROR_SUCCESS) {
    return values;
  }
  for (const auto& entry : entries) {
    regstore::StoredValue stored;
    // One unreadable value is skipped, and the rest are still listed.
    if (regstore::ReadValueFile(dir + "/" + entry, stored) != ERROR_SUCCESS) continue;
    values.push_back(Value{stored.name, stored.type, stored.data});
  }
  return values;
}

std::vector<std::string> ListSubKeys(HKEY key, const char* subKey) {
  std::vector<std::string> names;
  std::string dir;
  std::vector<std::string> entries;
  if (!FindDir(key, subKey, dir) ||
      regstore::ListEntries(dir, regstore::EntryKind::SubKeys, entries) != ERROR_SUCCESS) {
    return names;
  }
  for (const auto& entry : entries) names.push_back(regstore::SubKeyName(dir, entry));
  return names;
}

}  // namespace win::registry_debug
