/*
 * Keeps the manufacturer and product identity shared by a group of effect types and answers host
 * queries from it. Names are fitted to the length the caller asks for, chunks are stamped on
 * reading and checked by manufacturer on restoring, and a type can be exchanged for a related one
 * with other channels or another kind. The MIDI variant also hands out node numbers not yet in
 * use. Names and numbers must be set before the first GetBaseName call, which caches its text.
 */
#include "CEffectGroup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CEffectType.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::int32_t kBaseNamePartLength = 127;
constexpr std::int32_t kBaseNameLength = 255;
constexpr std::int32_t kAnotherKind = -3;
constexpr std::int32_t kMidiGestalt = 28;
constexpr std::uint32_t kMidi = FourCC("midi");

std::string Variant(const std::string& name, std::int32_t maximum) {
  char fitted[256];
  // The clamp to 0..255 leaves room in the 256 bytes for the terminating zero.
  FitTextToLength(fitted, name.c_str(), std::clamp(maximum, 0, kBaseNameLength));
  return fitted;
}

// Mono is format 0, stereo format 1; any other count has no format here.
std::int32_t FormatOfChannels(std::int32_t channels) { return channels == 1 ? 0 : channels == 2 ? 1 : -1; }

}  // namespace

CEffectGroup::CEffectGroup() = default;

CEffectGroup::~CEffectGroup() = default;

void CEffectGroup::SetManufacturerName(const char* name, std::uint32_t manufacturerID) {
  m_manufacturerName = name ? name : "";
  m_manufacturerID = manufacturerID;
}

void CEffectGroup::SetProductName(const char* name, std::int32_t productNumber) {
  m_productName = name ? name : "";
  m_productNumber = productNumber;
}

void CEffectGroup::GetBaseName(char* name, std::int32_t maximum) {
  if (!name) return;
  if (m_baseName.empty()) {
    m_baseName = "Plug-Ins/" + Variant(m_manufacturerName, kBaseNamePartLength) + "/" +
                 Variant(m_productName, kBaseNamePartLength) + "/" + std::to_string(m_productNumber);
  }
  // A negative maximum becomes 0, so only the terminator is written; the buffer needs maximum + 1
  // bytes, at most 256.
  std::size_t length = std::min<std::size_t>(m_baseName.size(), std::clamp(maximum, 0, kBaseNameLength));
  std::memcpy(name, m_baseName.data(), length);
  name[length] = 0;
}

void CEffectGroup::Initialize() { CDSPProcessGroup::Initialize(); }

std::int32_t CEffectGroup::GetManufacturerName(std::int32_t maximum, std::uint8_t* name) {
  if (name) CStrToStr255(Variant(m_manufacturerName, maximum).c_str(), name);
  return 0;
}

std::int32_t CEffectGroup::GetProductName(std::uint8_t* name, std::int32_t maximum) {
  if (name) CStrToStr255(Variant(m_productName, maximum).c_str(), name);
  return 0;
}

std::int32_t CEffectGroup::GetTypeIDs(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                                      std::uint32_t* typeID) {
  auto* type = dynamic_cast<CEffectType*>(FindTypeByIndex(typeIndex));
  if (!type) return host_error::kNotAnEffectType;
  std::uint32_t id = 0;
  // Fails before anything has been written to the caller's outputs.
  if (std::int32_t result = type->GetTypeID(&id); result != 0) return result;
  if (typeID) *typeID = id;
  type->GetProductAndGroupIDs(product, nullptr);
  if (manufacturer) *manufacturer = m_manufacturerID;
  return 0;
}

std::int32_t CEffectGroup::GetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                                    SFicPlugInChunk* chunk) {
  if (chunk) {
    // The manufacturer stamped here is what SetChunk and CompareChunk match later; the product
    // number is not compared there.
    chunk->productNumber = m_productNumber;
    chunk->manufacturerID = m_manufacturerID;
  }
  return CDSPProcessGroup::GetChunk(type, index, chunkID, chunk);
}

std::int32_t CEffectGroup::SetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                                    SFicPlugInChunk* chunk) {
  // A chunk of another manufacturer names controls of another plug-in: it restores nothing.
  if (!chunk || chunk->manufacturerID != m_manufacturerID) return host_error::kNoChunk;
  return CDSPProcessGroup::SetChunk(type, index, chunkID, chunk);
}

std::int32_t CEffectGroup::CompareChunk(std::uint32_t type, std::int32_t index, SFicPlugInChunk* chunk,
                                        std::uint8_t* equal) {
  if (!chunk || chunk->manufacturerID != m_manufacturerID) return host_error::kNoChunk;
  return CDSPProcessGroup::CompareChunk(type, index, chunk, equal);
}

CEffectType* CEffectGroup::FindEffectType(std::uint32_t typeID) { return dynamic_cast<CEffectType*>(FindType(typeID)); }

// Finds a sibling type in one of two ways. When first is -3, second is the wanted kind and the
// channel counts stay those of the current type; otherwise first and second are the wanted input
// and output counts and the kind stays. For example, 1 and 2 look for the same kind with mono
// input (format 0) and stereo output (format 1).
std::int32_t CEffectGroup::GetPlugInSpec(SFicPlugInSpec* spec, std::int32_t first, std::int32_t second) {
  CEffectType* current = spec ? FindEffectType(spec->typeID) : nullptr;
  if (!current) return host_error::kNotHandled;
  std::int32_t kind = current->GetKind();
  std::int32_t inputs = first;
  std::int32_t outputs = second;
  if (first == kAnotherKind) {
    kind = second;
    inputs = current->GetInputChannelCount();
    outputs = current->GetOutputChannelCount();
  }
  std::int32_t inputFormat = FormatOfChannels(inputs);
  std::int32_t outputFormat = FormatOfChannels(outputs);
  // Counts other than 1 and 2 end here with 0 and an unchanged record.
  if (inputFormat < 0 || outputFormat < 0) return 0;
  return GetStemPlugInSpec(spec, kind, inputs, outputs, inputFormat, outputFormat);
}

std::int32_t CEffectGroup::GetStemPlugInSpec(SFicPlugInSpec* spec, std::int32_t kind, std::int32_t inputChannels,
                                             std::int32_t outputChannels, std::int32_t inputFormat,
                                             std::int32_t outputFormat) {
  if (!spec || spec->manufacturerID != m_manufacturerID) return host_error::kNotHandled;
  CEffectType* current = FindEffectType(spec->typeID);
  if (!current) return host_error::kNotHandled;
  const std::uint32_t typeGroup = current->GetTypeGroupID();
  // The search runs on a copy: the host's record changes only on a match.
  for (std::int32_t index = 1, count = TypeCount(); index <= count; ++index) {
    auto* type = dynamic_cast<CEffectType*>(FindTypeByIndex(index));
    if (!type) continue;
    SFicPlugInSpec candidate = *spec;
    std::uint32_t groupID = 0;
    type->GetTypeID(&candidate.typeID);
    type->GetProductAndGroupIDs(&candidate.productID, &groupID);
    const SFicPlugInStemFormats& formats = type->GetStemFormatValues();
    bool matches = groupID == typeGroup && type->GetKind() == kind && formats.input == inputFormat &&
                   formats.output == outputFormat;
    // Format -1 does not tell layouts apart, so the channel counts must agree as well;
    // GetPlugInSpec never passes it.
    if (matches && (inputFormat == -1 || outputFormat == -1))
      matches = type->GetInputChannelCount() == inputChannels && type->GetOutputChannelCount() == outputChannels;
    if (matches) {
      *spec = candidate;
      return 0;
    }
  }
  return host_error::kNotHandled;
}

std::int32_t CEffectGroup::GetTypeGestalt(std::uint32_t type, std::int32_t selector, std::int32_t* answer) {
  if (selector == kMidiGestalt) {
    // The answer is also the question: 'midi' on entry gives 2, anything else 0.
    if (answer) *answer = *answer == static_cast<std::int32_t>(kMidi) ? 2 : 0;
    return 0;
  }
  if (m_gestalts.count(selector)) {
    if (answer) *answer = 1;
    return 0;
  }
  // Preset, so that the answer is defined if the base class writes nothing.
  if (answer) *answer = 0;
  return CDSPProcessGroup::GetTypeGestalt(type, selector, answer);
}

CEffectGroupMIDI::CEffectGroupMIDI() { SetInterfaceVersion(0); }

void CEffectGroupMIDI::AllocateNodeNumber(std::int32_t* number) {
  if (!number) return;
  // Zero asks for any number, counting from 1; otherwise the search starts at the number asked
  // for. With 1 and 2 taken, 0 yields 3.
  std::int32_t candidate = *number == 0 ? 1 : *number;
  while (m_nodeNumbers.count(candidate)) ++candidate;
  m_nodeNumbers.insert(candidate);
  *number = candidate;
}
