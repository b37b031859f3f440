// An install-data document as the program reads it from the file the store handed
// over: loaded from a file, then every question the installer asks of it.
#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "InstallData.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  // A document that is not one is reported in the error log; the text is not the point.
  wxLog::EnableLogging(false);
  const char* folder = std::getenv("TMPDIR");
  g_path = std::string(folder ? folder : "/tmp") + "/install-data.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  pelremote::InstallData document;
  if (!document.Load(g_path)) return 0;
  document.GetProduct();
  document.HasInstall();
  document.HasValidate();
  document.GetInstallerFileName();
  document.IsDiscInstaller();
  const int fixers = document.GetFixerCount();
  // One past the end too: the installer walks until an empty URL.
  for (int index = -1; index <= fixers; ++index) {
    wxString folder;
    document.GetFixer(index, folder);
  }
  return 0;
}
