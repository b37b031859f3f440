#pragma once
// The program's settings under Software\Oramel Research\PelorinRemote: read from the
// user's key, falling back to the machine-wide one; written to the user's key. Each
// pass opens the keys anew; write errors are ignored.
#include <wx/string.h>

#include <optional>

namespace pelremote {

class RemoteSettings {
 public:
  static constexpr const char* kKey = "Software\\Oramel Research\\PelorinRemote";
  // The viewer password as the viewer stores it; a setting so that it is not built in.
  static constexpr const char* kViewerPasswordDefault = "5d1e9a7c30b4f862";

  static std::optional<bool> ReadBool(const char* name);
  static std::optional<long> ReadInt(const char* name);
  static std::optional<wxString> ReadString(const char* name);
  static void WriteBool(const char* name, bool value);
  static void WriteInt(const char* name, long value);
  static void WriteString(const char* name, const wxString& value);

  static wxString ViewerPassword();
  // The store's host, "name" or "name:port" (setting "StoreHost"): the only server the
  // browser windows download files from.
  static constexpr const char* kStoreHostDefault = "tavisto.oramel-research.example";
  static wxString StoreHost();
};

}  // namespace pelremote
