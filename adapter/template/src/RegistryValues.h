#pragma once
// Registry values through a key holder (one open key on the heap), and the two routines
// that open a location themselves. Each answers failure only through its result.
#include "win/registry.h"

struct KeyHolder {
  win::HKEY key;
};

// A key named by a root and a path below it.
struct RegistryLocation {
  win::HKEY root;
  const char* path;
};

// Opens the key, creating it when `create`; null when it cannot be opened.
KeyHolder* OpenKeyHolder(const RegistryLocation& location, bool create);
// Closes the key and frees the holder.
void CloseKeyHolder(KeyHolder* holder);

bool ReadRegistryDword(KeyHolder* holder, const char* name, win::DWORD* value);
// At most 255 bytes, terminated; a longer value reads as nothing.
bool ReadRegistryText(KeyHolder* holder, const char* name, char* text, win::DWORD capacity);
// Up to the caller's size; `size` is set to the bytes read.
bool ReadRegistryBytes(KeyHolder* holder, const char* name, void* data, win::DWORD* size);
bool WriteRegistryBytes(KeyHolder* holder, const char* name, const void* data, win::DWORD size);
bool WriteRegistryDword(KeyHolder* holder, const char* name, win::DWORD value);
// Stored without its terminator.
bool WriteRegistryText(KeyHolder* holder, const char* name, const char* text);

bool DeleteRegistryValue(const RegistryLocation& location, const char* name);
// The names (up to 259 characters each) of the key's REG_SZ values, in a new array of
// new texts that the caller frees with FreeRegistryTexts; false when the key cannot be
// opened.
bool ListRegistryTexts(const RegistryLocation& location, char*** texts, int* count);
void FreeRegistryTexts(char** texts, int count);
