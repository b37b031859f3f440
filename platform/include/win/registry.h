#pragma once
// The registry: keys are folders and values are files below
// "<root>/registry/HKEY_CURRENT_USER" and "<root>/registry/HKEY_LOCAL_MACHINE".
// Names are compared ignoring ASCII case and keep the case they were created with.
// Every write replaces a whole file by rename, so other processes see a value either
// before or after a write, never half of it. Functions return an error code and leave
// the thread's last error alone, as the system does.
#include <cstdint>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

using REGSAM = DWORD;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights: accepted, not enforced.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Creation options (a volatile key is kept like any other) and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Subkey paths separate names with '\'; '/' is an ordinary name character. A trailing
// '\' is ignored; a leading one or an empty name inside gives ERROR_BAD_PATHNAME.
// Empty or null `subKey` opens the key itself (a predefined key comes back unchanged).
// On failure *result is null.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* keyClass, DWORD options, REGSAM access,
                    const void* securityAttributes, HKEY* result, DWORD* disposition);
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Closing a predefined key does nothing; an unknown handle gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key);

// Null or empty `name` is the key's default value. Null `data` asks for the size only.
// A few values a Windows installation holds are answered from the Linux conventions while
// none is stored (HKEY_LOCAL_MACHINE\Software\VST "VSTPluginsPath": the VST plug-in
// folders that exist, from $VST_PATH or ~/.vst, /usr/lib/vst, ..., ':'-separated); they
// are not enumerated, and a stored value replaces them.
// A buffer too small gives ERROR_MORE_DATA, the needed size in *dataSize and leaves the
// buffer untouched. Texts (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) stored without a final
// NUL are delivered with one, and the size counts it: a 255-byte text needs 256 bytes.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
// Stores exactly the `size` bytes given, with their type; no NUL is added to texts.
// Rewriting a value under another case keeps the name it was created with.
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* name);
// Deletes the last key of `subKey` (the key itself when empty) with its values; a key
// with subkeys gives ERROR_ACCESS_DENIED, as does a predefined key.
LONG RegDeleteKey(HKEY key, const char* subKey);

// Enumeration runs in the order of the case-folded names and ends with
// ERROR_NO_MORE_ITEMS. *nameSize is the buffer size in characters with the NUL; on
// success it becomes the name's length without it. A name that does not fit gives
// ERROR_MORE_DATA and leaves *nameSize unchanged. Data follows RegQueryValueEx.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                  DWORD* dataSize);
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* keyClass, DWORD* classSize,
                  FILETIME* lastWriteTime);

// Counts and longest sizes of a key; every pointer may be null. Keys have no class
// (an empty one is returned) and no security descriptor (size 0). Name lengths are
// without the NUL; value sizes as RegQueryValueEx reports them.
LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueSize, DWORD* securityDescriptorSize, FILETIME* lastWriteTime);

}  // namespace win
