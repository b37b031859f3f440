#pragma once
// The configuration program's registry layer. Keys lie under HKEY_LOCAL_MACHINE as
// "software\<part1>[\<part2>[\<part3>]]"; every call opens (creating) the key, does one
// read, write or deletion, and closes it again. Failures are silent.
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

struct SettingsKey {
  const char* part1 = nullptr;
  const char* part2 = nullptr;
  const char* part3 = nullptr;
};

// The subkey text below HKEY_LOCAL_MACHINE: a second part is used only when it has at
// least 2 characters, a third only when it has more than 1; a shorter part ends the path.
std::string SettingsKeyPath(const SettingsKey& key);

// An open key with full access (created when missing), or null.
win::HKEY OpenSettingsKey(const SettingsKey& key);

// Reads leave the destination unchanged when the key or value is missing. Texts of any
// length are read whole (a folder list easily passes 255 characters).
void ReadSettingDword(const SettingsKey& key, const char* name, std::int32_t* destination);
void ReadSettingString(const SettingsKey& key, const char* name, std::string* destination);
void WriteSettingDword(const SettingsKey& key, const char* name, std::int32_t value);
// Stored without a terminating NUL.
void WriteSettingString(const SettingsKey& key, const char* name, const std::string& value);
void DeleteSetting(const SettingsKey& key, const char* name);
// The names of the key's text values (each up to 259 characters), in enumeration order.
std::vector<std::string> ListStringSettings(const SettingsKey& key);

// The keys the program uses.
inline constexpr SettingsKey kDatabaseKey{"Brantis", "Rendaro20", "PluginDatabase"};
inline constexpr SettingsKey kSearchPathsKey{"Brantis", "Rendaro20", "SearchPaths"};
inline constexpr SettingsKey kProbedFilesKey{"Brantis", "Rendaro20", "ProbedFiles"};
inline constexpr SettingsKey kProgramKey{"Brantis", "Rendaro20"};
inline constexpr SettingsKey kVstKey{"VST"};
