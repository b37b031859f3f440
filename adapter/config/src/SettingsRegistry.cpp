#include "SettingsRegistry.h"

#include <algorithm>
#include <cstring>

#include "win/error.h"
#include "win/registry.h"

namespace {

constexpr win::DWORD kTextFirstSize = 256;
constexpr win::DWORD kNameBufferSize = 260;
// A value another process keeps lengthening between our tries is given up on at last.
constexpr int kTextReadTries = 8;

// Closes the key when the one operation is done.
class OpenKey {
 public:
  explicit OpenKey(const SettingsKey& key) : key_(OpenSettingsKey(key)) {}
  ~OpenKey() {
    if (key_) win::RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  win::HKEY get() const { return key_; }

 private:
  win::HKEY key_;
};

}  // namespace

std::string SettingsKeyPath(const SettingsKey& key) {
  std::string path = std::string("software\\") + (key.part1 ? key.part1 : "");
  if (key.part2 && std::strlen(key.part2) >= 2) {
    path += std::string("\\") + key.part2;
    if (key.part3 && std::strlen(key.part3) > 1) path += std::string("\\") + key.part3;
  }
  return path;
}

win::HKEY OpenSettingsKey(const SettingsKey& key) {
  win::HKEY result = nullptr;
  if (win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, SettingsKeyPath(key).c_str(), 0, nullptr,
                          win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &result,
                          nullptr) != win::ERROR_SUCCESS)
    return nullptr;
  return result;
}

void ReadSettingDword(const SettingsKey& key, const char* name, std::int32_t* destination) {
  OpenKey open(key);
  if (!open.get() || !destination) return;
  std::int32_t value = 0;
  win::DWORD size = sizeof value;
  if (win::RegQueryValueEx(open.get(), name, nullptr, nullptr, reinterpret_cast<win::BYTE*>(&value), &size) ==
          win::ERROR_SUCCESS &&
      size == sizeof value)
    *destination = value;
}

void ReadSettingString(const SettingsKey& key, const char* name, std::string* destination) {
  OpenKey open(key);
  if (!open.get() || !destination) return;
  // Folder lists outgrow any fixed buffer: a text too long for the buffer comes back with
  // the size it needs, and is read again into that much.
  std::string buffer(kTextFirstSize, '\0');
  for (int tries = 0; tries < kTextReadTries; ++tries) {
    win::DWORD size = static_cast<win::DWORD>(buffer.size());
    const win::LONG result =
        win::RegQueryValueEx(open.get(), name, nullptr, nullptr, reinterpret_cast<win::BYTE*>(buffer.data()), &size);
    if (result == win::ERROR_MORE_DATA && size > buffer.size()) {
      buffer.assign(size, '\0');
      continue;
    }
    if (result != win::ERROR_SUCCESS) return;
    buffer.resize(std::min<std::size_t>(size, buffer.size()));
    // The text ends at its first NUL, the one the read adds or one stored inside it.
    *destination = buffer.substr(0, buffer.find('\0'));
    return;
  }
}

void WriteSettingDword(const SettingsKey& key, const char* name, std::int32_t value) {
  OpenKey open(key);
  if (!open.get()) return;
  win::RegSetValueEx(open.get(), name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
}

void WriteSettingString(const SettingsKey& key, const char* name, const std::string& value) {
  OpenKey open(key);
  if (!open.get()) return;
  win::RegSetValueEx(open.get(), name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.data()),
                     static_cast<win::DWORD>(value.size()));
}

void DeleteSetting(const SettingsKey& key, const char* name) {
  OpenKey open(key);
  if (open.get()) win::RegDeleteValue(open.get(), name);
}

std::vector<std::string> ListStringSettings(const SettingsKey& key) {
  std::vector<std::string> names;
  OpenKey open(key);
  if (!open.get()) return names;
  for (win::DWORD index = 0;; ++index) {
    char name[kNameBufferSize] = {};
    win::DWORD nameSize = kNameBufferSize;
    win::DWORD type = 0;
    win::LONG result = win::RegEnumValue(open.get(), index, name, &nameSize, nullptr, &type, nullptr, nullptr);
    if (result == win::ERROR_MORE_DATA) continue;  // a name too long to list
    if (result != win::ERROR_SUCCESS) break;
    if (type == win::REG_SZ) names.emplace_back(name, nameSize);
  }
  return names;
}
