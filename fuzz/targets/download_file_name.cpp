// The name a download is saved under when the server gives one in its
// Content-Disposition header: read from the header as the downloader reads it, made
// safe, and joined to the folder. Whatever the server sends, the result must be a bare
// name inside that folder, or nothing.
#include <wx/init.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SafeFileName.h"

namespace {

void Check(const wxString& header) {
  bool found = false;
  const wxString given = pelremote::DispositionFileName(header, &found);
  if (!found && !given.empty()) std::abort();
  const wxString name = pelremote::SafeFileName(given);
  if (name.empty()) return;
  if (name == "." || name == ".." || name.find_first_of("/\\") != wxString::npos) std::abort();
  for (const wxUniChar c : name)
    if (c.GetValue() < 0x20 || c.GetValue() == 0x7f) std::abort();
  const wxString folder = "/downloads";
  if (pelremote::JoinPath(folder, name) != folder + "/" + name) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  // A header line reaches the downloader as UTF-8 when it is, byte for byte otherwise.
  Check(wxString::FromUTF8(bytes, size));
  Check(wxString(bytes, wxConvISO8859_1, size));
  return 0;
}
