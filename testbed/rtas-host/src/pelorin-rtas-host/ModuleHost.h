#pragma once
// An RTAS plug-in module loaded as a host loads it: the engine stand-in first, then the
// module by its absolute path, opened through the engine; the host hands over its
// callback and sample rate, then reads the module's types. Its engine renders blocks of
// one size and says so as its largest, so that processes made later know the block size
// they will get. Closed through the engine before the module is unloaded. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "RtasHostDriver.h"

namespace rtashost {

struct TypeListing {
  std::uint32_t manufacturer = 0;
  std::uint32_t product = 0;
  std::uint32_t type = 0;
  std::string name;
  std::int16_t inputs = 0;
  std::int16_t outputs = 0;
  bool instrument = false;
};

class ModuleHost {
 public:
  ModuleHost() = default;
  ~ModuleHost();
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  // False with a reason in `error`: no such file, not loadable, not an RTAS plug-in
  // module, refused to open, or no types.
  bool Open(const std::string& path, std::int32_t sampleRate, std::int32_t blockSize, std::string& error);

  Engine& GetEngine() { return m_engine; }
  const PluginCopy& Copy() const { return m_copy; }
  const std::string& ManufacturerName() const { return m_manufacturer; }
  const std::vector<TypeListing>& Types() const { return m_types; }

 private:
  Engine m_engine;
  PluginCopy m_copy;
  std::int32_t m_number = -1;  // the engine's number of the copy, once opened
  std::string m_manufacturer;
  std::vector<TypeListing> m_types;
};

// A four-character code as its text in quotes when printable, else as hex.
std::string CodeText(std::uint32_t code);

}  // namespace rtashost
