// The foundation library's XML object files, read from disk as programs read them: any
// root element, then its first object of any registered class, through that class's form.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FoundationLibrary.h"
#include "VClass.h"
#include "VObject.h"
#include "VXMLFile.h"

using namespace VFoundation;

namespace {

std::string ScratchPath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/xml_object_file-" + std::to_string(getpid()) + ".xml";
}

}  // namespace

// Start-up allocates for good; done here, every input can be checked for leaks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitializeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1u << 20) return 0;
  static const std::string path = ScratchPath();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  const bool written = std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) std::abort();

  VXMLFile file;
  if (file.OpenForReading(path.c_str(), nullptr)) {
    // Containers among them read their nested objects the same way.
    if (VObject* object = file.ReadNewObjectOfClass(nullptr, VObject::StaticClass())) object->Release();
    file.Close();
  }
  std::remove(path.c_str());
  return 0;
}
