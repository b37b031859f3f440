// The platform headers come before the toolkit's, whose GTK headers define TRUE and FALSE.
#include "win/registry.h"

#include "RemoteSettings.h"

#include <cstring>
#include <string>

namespace pelremote {

namespace {

// A value as the registry holds it; the type says how the bytes are to be read.
struct Raw {
  win::DWORD type = 0;
  std::string bytes;
};

// Asks twice: the first call gives only the size, the second fills a buffer of that size. A
// missing key or value, or a failure of either call, gives nullopt.
std::optional<Raw> Query(win::HKEY root, const char* name) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(root, RemoteSettings::kKey, 0, win::KEY_READ, &key) != 0) return std::nullopt;
  Raw raw;
  win::DWORD size = 0;
  std::optional<Raw> result;
  if (win::RegQueryValueEx(key, name, nullptr, &raw.type, nullptr, &size) == 0) {
    raw.bytes.resize(size);
    if (win::RegQueryValueEx(key, name, nullptr, &raw.type, reinterpret_cast<win::BYTE*>(raw.bytes.data()), &size) ==
        0) {
      // The second call reports the bytes it really wrote, which may be fewer than first
      // announced.
      raw.bytes.resize(size);
      result = raw;
    }
  }
  win::RegCloseKey(key);
  return result;
}

// A user value hides the machine-wide one even when its type does not suit the reader, which then
// gets nullopt.
std::optional<Raw> Lookup(const char* name) {
  if (auto user = Query(win::HKEY_CURRENT_USER, name)) return user;
  return Query(win::HKEY_LOCAL_MACHINE, name);
}

void Store(const char* name, win::DWORD type, const void* data, std::size_t size) {
  win::HKEY key = nullptr;
  if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, RemoteSettings::kKey, 0, nullptr, 0, win::KEY_WRITE, nullptr, &key,
                          nullptr) != 0)
    return;
  win::RegSetValueEx(key, name, 0, type, static_cast<const win::BYTE*>(data), static_cast<win::DWORD>(size));
  win::RegCloseKey(key);
}

}  // namespace

// Accepts a four-byte number or decimal text: "12" gives 12, while "12px" gives nullopt because
// the whole text must parse.
std::optional<long> RemoteSettings::ReadInt(const char* name) {
  const auto raw = Lookup(name);
  if (!raw) return std::nullopt;
  if (raw->type == win::REG_DWORD && raw->bytes.size() == 4) {
    std::uint32_t value = 0;
    std::memcpy(&value, raw->bytes.data(), 4);
    // Going through int32_t keeps the sign where long has 64 bits: 0xFFFFFFFF reads as -1, not
    // 4294967295.
    return static_cast<long>(static_cast<std::int32_t>(value));
  }
  if (raw->type == win::REG_SZ) {
    long value = 0;
    if (wxString::FromUTF8(raw->bytes.c_str()).ToLong(&value)) return value;
  }
  return std::nullopt;
}

std::optional<bool> RemoteSettings::ReadBool(const char* name) {
  const auto value = ReadInt(name);
  if (!value) return std::nullopt;
  return *value != 0;
}

std::optional<wxString> RemoteSettings::ReadString(const char* name) {
  const auto raw = Lookup(name);
  if (!raw || (raw->type != win::REG_SZ && raw->type != win::REG_EXPAND_SZ)) return std::nullopt;
  // c_str() ends the text at the first null, dropping the stored terminator; std::string supplies
  // one if the value has none.
  return wxString::FromUTF8(raw->bytes.c_str());
}

void RemoteSettings::WriteInt(const char* name, long value) {
  // Only the low 32 bits are kept.
  const std::uint32_t word = static_cast<std::uint32_t>(value);
  Store(name, win::REG_DWORD, &word, sizeof word);
}

void RemoteSettings::WriteBool(const char* name, bool value) { WriteInt(name, value ? 1 : 0); }

void RemoteSettings::WriteString(const char* name, const wxString& value) {
  const wxScopedCharBuffer utf8 = value.utf8_str();
  // The extra byte stores the terminating null as part of the value.
  Store(name, win::REG_SZ, utf8.data(), utf8.length() + 1);
}

wxString RemoteSettings::ViewerPassword() {
  // The default stands in only for a missing or non-string value; unlike in StoreHost(), an empty
  // one is returned as it is.
  return ReadString("ViewerPassword").value_or(wxString(kViewerPasswordDefault));
}

wxString RemoteSettings::StoreHost() {
  const wxString host = ReadString("StoreHost").value_or(wxString());
  return host.empty() ? wxString(kStoreHostDefault) : host;
}

}  // namespace pelremote
