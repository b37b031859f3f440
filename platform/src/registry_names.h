#pragma once
// How registry names become entry names inside a key folder. Lookups must be O(1), so
// an entry is named by the escaped, case-folded name; the original name lives inside.
//   subkey  "<escaped>"       a folder; its ".key" file holds the original name
//   value   "@<escaped>"      a file; the default value is "@"
//   other   ".<anything>"     bookkeeping (".key", ".tmp-*"), never a name
// Escaping keeps [a-z0-9_-] and '.' (not leading); every other byte becomes %XX, so a
// name can never be ".", "..", hold a '/', or start with '.' or '@'. Names whose escaped
// form is too long for a file name are cut and end in "~" and a hash of the whole name.
#include <string>
#include <string_view>

namespace win::regnames {

inline constexpr std::string_view kKeyNameFile = ".key";
inline constexpr std::string_view kTempPrefix = ".tmp-";

// Names compare ignoring ASCII case.
std::string Fold(std::string_view name);
bool SameName(std::string_view a, std::string_view b);

std::string KeyEntry(std::string_view name);
std::string ValueEntry(std::string_view name);

bool IsKeyEntry(std::string_view entry);
bool IsValueEntry(std::string_view entry);
bool IsTempEntry(std::string_view entry);
// A cut name: its entry might in theory stand for another name, so the stored name decides.
bool IsHashedEntry(std::string_view entry);

// The folded name an entry stands for, as far as the entry tells (a hashed entry gives
// its cut prefix). Used for ordering and when a key lost its ".key" file.
std::string NameOfEntry(std::string_view entry);

}  // namespace win::regnames
