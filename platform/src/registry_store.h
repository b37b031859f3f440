#pragma once
// The registry's files: one folder per key, one file per value (see registry_names.h).
// Value file: "WRV1", type, name length, data length (32-bit little-endian each), then
// the original name and the data. Every file is written under a temporary name in the
// same folder and renamed into place; a key folder is built with its ".key" file under
// a temporary name and renamed into place, so no reader ever sees half of either.
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win::regstore {

struct StoredValue {
  DWORD type = 0;
  std::string name;
  std::string data;
};

// ERROR_FILE_NOT_FOUND when absent, ERROR_BADDB when the file is not a value file.
DWORD ReadValueFile(const std::string& path, StoredValue& out);

// A value of the key folder by name (null-safe: an empty name is the default value).
DWORD ReadValue(const std::string& keyDir, std::string_view name, StoredValue& out);
DWORD WriteValue(const std::string& keyDir, std::string_view name, DWORD type, std::string_view data);
DWORD DeleteValue(const std::string& keyDir, std::string_view name);

// The folder of an existing subkey.
DWORD FindSubKey(const std::string& keyDir, std::string_view name, std::string& subDir);
// Opens or creates a subkey; `created` tells which. Two processes may race on it safely.
DWORD CreateSubKey(const std::string& keyDir, std::string_view name, std::string& subDir, bool& created);
// Deletes a subkey folder with its values; ERROR_ACCESS_DENIED when it has subkeys.
DWORD DeleteSubKey(const std::string& keyDir, std::string_view entry);
// The original name of a subkey entry.
std::string SubKeyName(const std::string& keyDir, std::string_view entry);

enum class EntryKind { Values, SubKeys };
// The entries of one kind, in a fixed order (by folded name). Temporaries left by
// killed writers are skipped, and removed once they are old enough to be surely dead.
DWORD ListEntries(const std::string& keyDir, EntryKind kind, std::vector<std::string>& out);

}  // namespace win::regstore
