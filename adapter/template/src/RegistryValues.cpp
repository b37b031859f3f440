/*
 * Reads and writes registry values through a heap-held open key, and turns each registry result
 * into a plain true or false. Reads and writes pass through Query and Set, which also refuse a
 * null holder, so the public routines need not check for one. Deleting and listing open a key of
 * their own and close it before they return.
 */
#include "RegistryValues.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "win/error.h"

namespace {

constexpr win::DWORD kTextLimit = 255;
constexpr win::DWORD kNameLimit = 259;

// On entry `size` is the room in `data`, on success the bytes copied. The stored type is not asked
// for.
bool Query(KeyHolder* holder, const char* name, void* data, win::DWORD* size) {
  return holder && data && size &&
         win::RegQueryValueEx(holder->key, name, nullptr, nullptr, static_cast<win::BYTE*>(data), size) ==
             win::ERROR_SUCCESS;
}

bool Set(KeyHolder* holder, const char* name, win::DWORD type, const void* data, win::DWORD size) {
  return holder && win::RegSetValueEx(holder->key, name, 0, type, static_cast<const win::BYTE*>(data), size) ==
                       win::ERROR_SUCCESS;
}

}  // namespace

KeyHolder* OpenKeyHolder(const RegistryLocation& location, bool create) {
  win::HKEY key = nullptr;
  const char* path = location.path ? location.path : "";
  const win::LONG result =
      create ? win::RegCreateKeyEx(location.root, path, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr)
             : win::RegOpenKeyEx(location.root, path, 0, win::KEY_ALL_ACCESS, &key);
  if (result != win::ERROR_SUCCESS) return nullptr;
  auto* holder = new (std::nothrow) KeyHolder{key};
  // Without a holder nobody else could close the key just opened.
  if (!holder) win::RegCloseKey(key);
  return holder;
}

void CloseKeyHolder(KeyHolder* holder) {
  if (!holder) return;
  win::RegCloseKey(holder->key);
  delete holder;
}

bool ReadRegistryDword(KeyHolder* holder, const char* name, win::DWORD* value) {
  win::DWORD read = 0;
  win::DWORD size = sizeof read;
  if (!value || !Query(holder, name, &read, &size)) return false;
  *value = read;
  return true;
}

bool ReadRegistryText(KeyHolder* holder, const char* name, char* text, win::DWORD capacity) {
  if (!text || capacity == 0) return false;
  char read[kTextLimit + 1] = {};
  // One byte less than the buffer, so the terminator written at read[size] fits: a 255-byte text
  // puts it at index 255, the last.
  win::DWORD size = kTextLimit;
  if (!Query(holder, name, read, &size)) return false;
  // Stored without a terminator: the size read says where the text ends.
  read[size] = 0;
  // Cuts to the caller's room and still terminates: with a capacity of 4, "abcdef" arrives as
  // "abc".
  std::snprintf(text, capacity, "%s", read);
  return true;
}

bool ReadRegistryBytes(KeyHolder* holder, const char* name, void* data, win::DWORD* size) {
  return Query(holder, name, data, size);
}

bool WriteRegistryBytes(KeyHolder* holder, const char* name, const void* data, win::DWORD size) {
  return Set(holder, name, win::REG_BINARY, data, size);
}

bool WriteRegistryDword(KeyHolder* holder, const char* name, win::DWORD value) {
  return Set(holder, name, win::REG_DWORD, &value, sizeof value);
}

bool WriteRegistryText(KeyHolder* holder, const char* name, const char* text) {
  if (!text) return false;
  return Set(holder, name, win::REG_SZ, text, static_cast<win::DWORD>(std::strlen(text)));
}

bool DeleteRegistryValue(const RegistryLocation& location, const char* name) {
  // Opened without creating, so that deleting from a missing key does not make the key.
  KeyHolder* holder = OpenKeyHolder(location, false);
  if (!holder) return false;
  const bool deleted = win::RegDeleteValue(holder->key, name) == win::ERROR_SUCCESS;
  CloseKeyHolder(holder);
  return deleted;
}

bool ListRegistryTexts(const RegistryLocation& location, char*** texts, int* count) {
  if (!texts || !count) return false;
  *texts = nullptr;
  *count = 0;
  KeyHolder* holder = OpenKeyHolder(location, false);
  if (!holder) return false;
  std::vector<std::string> names;
  for (win::DWORD index = 0;; ++index) {
    char name[kNameLimit + 1] = {};
    // Set anew on each pass, because the call overwrites it: room including the terminator going
    // in, length without it coming out.
    win::DWORD nameSize = sizeof name;
    win::DWORD type = 0;
    const win::LONG result = win::RegEnumValue(holder->key, index, name, &nameSize, nullptr, &type, nullptr, nullptr);
    if (result == win::ERROR_NO_MORE_ITEMS) break;
    // A name too long for the field is passed over, as the enumeration leaves it.
    if (result == win::ERROR_SUCCESS && type == win::REG_SZ) names.emplace_back(name, nameSize);
  }
  // The names are copied by now, so the failure returns below have no key left to close.
  CloseKeyHolder(holder);
  // A key without texts is a success with a null list and a count of 0, which FreeRegistryTexts
  // accepts.
  if (names.empty()) return true;
  auto** list = new (std::nothrow) char*[names.size()];
  if (!list) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list[i] = new (std::nothrow) char[names[i].size() + 1];
    if (!list[i]) {
      // Only the first i entries exist. A failure at i = 2 frees texts 0 and 1, then the array.
      FreeRegistryTexts(list, static_cast<int>(i));
      return false;
    }
    std::memcpy(list[i], names[i].c_str(), names[i].size() + 1);
  }
  *texts = list;
  *count = static_cast<int>(names.size());
  return true;
}

// The count must be the one handed out with the array, since each entry below it is freed.
void FreeRegistryTexts(char** texts, int count) {
  if (!texts) return;
  for (int i = 0; i < count; ++i) delete[] texts[i];
  delete[] texts;
}
