/*
 * Loads the engine, then the module, opens the module's copy through the engine and lists its
 * types. The order in Open matters: the block size is set before the module loads, and the count
 * of registered copies is taken before it too. The destructor closes the copy only if it was
 * opened.
 */
#include "ModuleHost.h"

#include "InputFile.h"

#include <cstdio>
#include <filesystem>

#include "StructureService.h"
#include "win/module.h"

namespace rtashost {

namespace {

constexpr std::int32_t kCategoryGestalt = 21;
constexpr std::int32_t kInstrumentCategory = 2048;
constexpr std::int32_t kTextLength = 31;

}  // namespace

std::string CodeText(std::uint32_t code) {
  std::string text;
  // Goes from the high byte down: 0x61626364 gives 'abcd'. One unprintable byte turns the whole
  // code into hex, so 0x00000001 gives 0x00000001.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((code >> shift) & 0xFF);
    if (c < 0x20 || c > 0x7E) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08x", code);
      return hex;
    }
    text += c;
  }
  return "'" + text + "'";
}

ModuleHost::~ModuleHost() {
  if (m_number >= 0) m_engine.CloseCopy(m_number);
}

bool ModuleHost::Open(const std::string& path, std::int32_t sampleRate, std::int32_t blockSize, std::string& error) {
  if (!InputFileUsable(path, error)) return false;
  if (!m_engine.Load(EngineFolder())) {
    error = "cannot load the engine from " + EngineFolder() + ": " + win::LastModuleErrorText();
    return false;
  }
  m_engine.Reset();
  // An engine that renders in the host's own block size, and never in a larger one.
  m_engine.SetGestalt(FourCC("vqta"), 0, 1);
  m_engine.SetQuantum(blockSize);
  StructureService::Instance().Reset();
  // The count before loading doubles as the new copy's number: with 0 registered, the module
  // becomes copy 0 and the count must then be 1.
  const std::int32_t registered = m_engine.RegisteredCopies();
  // Never searched for: a bare name is taken from the working folder.
  if (!m_copy.Load(std::filesystem::absolute(path).string())) {
    error = "cannot load " + path + ": " + win::LastModuleErrorText();
    return false;
  }
  if (m_engine.RegisteredCopies() != registered + 1) {
    error = path + " is not an RTAS plug-in module: it gave the engine no open procedure";
    return false;
  }
  const std::int32_t opened = m_engine.OpenCopy(registered);
  if (opened != 0) {
    error = path + " did not open (error " + std::to_string(opened) + ")";
    return false;
  }
  // Stays -1 until the open succeeds, which is what the destructor tests.
  m_number = registered;
  m_copy.PrepareForProcesses(sampleRate);
  m_copy.GetManufacturerName(kTextLength, &m_manufacturer);
  std::int16_t count = 0;
  m_copy.GetNumProcessTypes(&count);
  for (std::int32_t index = 1; index <= count; ++index) {
    TypeListing listing;
    // A type that gives no info is skipped, so a position in m_types need not match the module's
    // 1-based type index.
    if (m_copy.GetEffectTypeInfo(index, &listing.manufacturer, &listing.product, &listing.type) != 0) continue;
    m_copy.GetTypeName(listing.type, kTextLength, &listing.name);
    m_copy.GetNumInputChannels(listing.type, &listing.inputs);
    m_copy.GetNumOutputChannels(listing.type, &listing.outputs);
    std::int32_t category = 0;
    m_copy.GetGroupGestalt(listing.type, kCategoryGestalt, &category);
    listing.instrument = category == kInstrumentCategory;
    m_types.push_back(listing);
  }
  if (m_types.empty()) {
    error = path + " has no real-time types";
    return false;
  }
  return true;
}

}  // namespace rtashost
