// An action document as the program reads it from the file a web page handed over:
// loaded from a file, then its action and the parameters the actions ask for.
#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ActionDocument.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  wxLog::EnableLogging(false);
  const char* folder = std::getenv("TMPDIR");
  g_path = std::string(folder ? folder : "/tmp") + "/action.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  pelremote::ActionDocument document;
  if (!document.Load(g_path)) return 0;
  document.GetAction();
  for (const char* name : {"from", "optical", "url", "product", "file", ""}) document.GetParam(name);
  return 0;
}
