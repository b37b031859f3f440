/*
 * Describes an effect type to the host: its ids, names, channel counts, stem formats and the
 * selectors it supports. The Define and Set calls fill the fields, and the host's queries then
 * read them, mostly returning 0 and skipping a null output. Processes come from m_factory through
 * CreateProcessObject. The RTAS type goes further and gives each new process an adaptor, removing
 * the process again if that fails.
 */
#include "CEffectType.h"

#include <cstring>

#include "CDAEError.h"
#include "CEffectProcess.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::int32_t kTypeSideInputGestalt = 5;
constexpr std::int32_t kGeneralGestalt = 32;
constexpr std::int32_t kSelector21 = 21;
constexpr std::int32_t kStemFormatsGestalt = 29;
constexpr std::int32_t kAuxOutputGestalt = 41;

}  // namespace

// The type group id starts as 'grID' whatever the arguments are. The last argument answers
// selector 21 in GetTypeGestalt and is separate from m_value21.
CEffectType::CEffectType(std::uint32_t typeID, std::uint32_t productID, std::int32_t kind, std::int32_t selector21Value)
    : m_typeID(typeID), m_productID(productID), m_typeGroupID(FourCC("grID")), m_selector21Value(selector21Value) {
  SetKind(kind);
  // A virtual call reaches this class's own form here; 7 brings nothing more in any form.
  CEffectType::AddGestalt(7);
}

// Selector 41 brings 30 with it, so a type that adds 41 answers 1 for both. Adding a selector
// twice changes nothing, since they are kept in a set.
void CEffectType::AddGestalt(std::int32_t selector) {
  m_gestalts.insert(selector);
  if (selector == kAuxOutputGestalt) m_gestalts.insert(30);
}

// Values are masked to the bits kept: one bit for 18 and 21, three for 26 and 29. For example, 9
// under selector 26 is stored as 1. Selector -1 keeps the whole value, and an unlisted selector is
// ignored.
void CEffectType::SetGestaltValue(std::int32_t value, std::int32_t selector) {
  switch (selector) {
    case 18:
      m_value18 = value & 1;
      break;
    case 21:
      m_value21 = value & 1;
      break;
    case 26:
      m_value26 = value & 7;
      break;
    case 29:
      m_value29 = value & 7;
      break;
    case -1:
      m_generalValue = value;
      break;
    default:
      break;
  }
}

std::int32_t CEffectType::GetGestaltValue(std::int32_t selector) const {
  switch (selector) {
    case 18:
      return m_value18;
    case 21:
      return m_value21;
    case 26:
      return m_value26;
    case 29:
      return m_value29;
    case -1:
      return m_generalValue;
    default:
      // A selector with no stored value reads as 1, not 0.
      return 1;
  }
}

// A format of -1 leaves the channel count on that side as it was, while -1 itself is stored as the
// format.
void CEffectType::DefineStemFormats(std::int32_t input, std::int32_t output, std::int32_t third) {
  AddGestalt(kStemFormatsGestalt);
  // Both counts are checked before anything is stored.
  std::int32_t inputs = input != -1 ? StemFormatChannels(input) : m_inputs;
  std::int32_t outputs = output != -1 ? StemFormatChannels(output) : m_outputs;
  m_stemFormats = {input, output, third};
  m_inputs = inputs;
  m_outputs = outputs;
}

void CEffectType::DefineChannels(std::int32_t inputs, std::int32_t outputs) {
  // Passing -1 twice avoids any format lookup, so the counts given here need not match a stem
  // format. Selector 29 is still added.
  DefineStemFormats(-1, -1, 0);
  m_inputs = inputs;
  m_outputs = outputs;
}

void CEffectType::GetProductAndGroupIDs(std::uint32_t* productID, std::uint32_t* typeGroupID) const {
  if (productID) *productID = m_productID;
  if (typeGroupID) *typeGroupID = m_typeGroupID;
}

// Copies field by field, so a field added to the class must be added here as well. The kind is not
// copied: the target keeps its own. Selectors are assigned as a set, without passing through
// AddGestalt.
void CEffectType::CopyFrom(const CEffectType& other) {
  m_gestalts = other.m_gestalts;
  m_name = other.m_name;
  m_stemFormats = other.m_stemFormats;
  m_inputs = other.m_inputs;
  m_outputs = other.m_outputs;
  m_typeID = other.m_typeID;
  m_productID = other.m_productID;
  m_typeGroupID = other.m_typeGroupID;
  m_selector21Value = other.m_selector21Value;
  m_factory = other.m_factory;
  m_displayName = other.m_displayName;
  m_generalValue = other.m_generalValue;
  m_value18 = other.m_value18;
  m_value21 = other.m_value21;
  m_value26 = other.m_value26;
  m_value29 = other.m_value29;
}

// Most selectors answer 1 or 0 for supported or not; 21 and 32 answer with stored values.
std::int32_t CEffectType::GetTypeGestalt(std::int32_t selector, std::int32_t* answer) {
  if (!answer) return 0;
  if (selector == kSelector21) {
    *answer = m_selector21Value;
  } else if (selector == kGeneralGestalt) {
    // For kind 0 the answer is left as the caller set it.
    if (GetKind() != 0) *answer = m_generalValue;
  } else {
    *answer = SupportsGestalt(selector) ? 1 : 0;
  }
  // A supported selector 5 answers with the input count plus one instead of a plain 1: two inputs
  // give 3. Unsupported, it stays 0.
  if (selector == kTypeSideInputGestalt && *answer == 1) *answer = m_inputs + 1;
  return 0;
}

std::int32_t CEffectType::GetGestalt(std::int32_t selector, std::int32_t* answer) {
  return GetTypeGestalt(selector, answer);
}

// A missing process and one that is not an effect process give the same error.
std::int32_t CEffectType::ForwardProcessRequest(std::int32_t index, EventRecord* event) {
  CProcess* process = FindProcessByIndex(index);
  if (!process) return host_error::kUnknownProcess;
  auto* effect = dynamic_cast<CEffectProcess*>(process);
  return effect ? effect->ProcessRequest(event) : host_error::kUnknownProcess;
}

std::int32_t CEffectType::ProcessEvent(std::int32_t index, EventRecord* event) {
  return ForwardProcessRequest(index, event);
}

std::int32_t CEffectType::GetDisplayName(std::uint8_t* text) {
  // The base form is named outright: a virtual call would reach GetTypeIDText below, which calls
  // back here, and recurse without end.
  if (m_displayName.empty()) return CProcessType::GetTypeIDText(text);
  if (text) CStrToStr255(m_displayName.c_str(), text);
  return 0;
}

std::int32_t CEffectType::GetTypeIDText(std::uint8_t* text) { return GetDisplayName(text); }

std::int32_t CEffectType::GetTypeID(std::uint32_t* id) {
  if (id) *id = m_typeID;
  return 0;
}

// A type without a factory yields null instead of a process.
CProcess* CEffectType::CreateProcessObject() { return m_factory ? m_factory(this) : nullptr; }

std::int32_t CEffectType::GetTypeName(std::int32_t maximum, std::uint8_t* name) {
  if (!name) return 0;
  char fitted[256];
  // The limit is clamped before the name is cut, because the host's maximum need not fit the local
  // buffer.
  FitTextToLength(fitted, m_name.c_str(), ClampTextLength(maximum));
  CStrToStr255(fitted, name);
  return 0;
}

std::int32_t CEffectType::GetStemFormats(SFicPlugInStemFormats* formats) {
  if (formats) *formats = m_stemFormats;
  return 0;
}

std::int32_t CEffectType::GetNumInputChannels(std::int32_t, std::int16_t* count) {
  // The count is narrowed to the 16 bits the host's interface takes.
  if (count) *count = static_cast<std::int16_t>(m_inputs);
  return 0;
}

std::int32_t CEffectType::GetNumOutputChannels(std::int32_t, std::int16_t* count) {
  if (count) *count = static_cast<std::int16_t>(m_outputs);
  return 0;
}

std::int32_t CEffectType::GetChunk(std::int32_t index, std::uint32_t chunkID, SFicPlugInChunk* chunk) {
  // The chunk is stamped with this type's ids before the base class fills it, so the header names
  // the product and type it came from.
  if (chunk) {
    chunk->productID = m_productID;
    chunk->typeID = m_typeID;
    chunk->chunkID = chunkID;
    std::memset(chunk->name, 0, 4);
  }
  return CProcessType::GetChunk(index, chunkID, chunk);
}

std::int32_t CEffectType::NewProcess(std::int32_t* newIndex) { return CProcessType::NewProcess(newIndex); }

std::int32_t CEffectType::DeleteProcess(std::int32_t index) { return CProcessType::DeleteProcess(index); }

CEffectTypeRTAS::CEffectTypeRTAS(std::uint32_t typeID, std::uint32_t productID, std::int32_t selector21Value)
    : CEffectType(typeID, productID, kRealTimeKind, selector21Value) {}

// On an RTAS type selector 41 brings both 30, from the base form, and 38.
void CEffectTypeRTAS::AddGestalt(std::int32_t selector) {
  CEffectType::AddGestalt(selector);
  if (selector == kAuxOutputGestalt) CEffectType::AddGestalt(38);
}

// Makes the process through the base class, then its adaptor, which carries the product, type and
// group values and the process index. The index is handed back before the adaptor is tried, so a
// caller must go by the result and not by the index.
std::int32_t CEffectTypeRTAS::NewProcess(std::int32_t* newIndex) {
  std::int32_t index = 0;
  std::int32_t result = CEffectType::NewProcess(&index);
  if (newIndex) *newIndex = index;
  if (result != 0) return result;
  std::uint32_t typeID = 0;
  std::uint32_t productID = 0;
  GetTypeID(&typeID);
  GetProductAndGroupIDs(&productID, nullptr);
  const SAdaptorSpecRecord record{0, productID, typeID, static_cast<std::uintptr_t>(m_groupValue ? *m_groupValue : 0),
                                  static_cast<std::uintptr_t>(index)};
  CProcess* process = FindProcessByIndex(index);
  // The cast of a null process is null too, so a process that was not found ends in the same error
  // as one of the wrong class.
  auto* effect = dynamic_cast<CEffectProcess*>(process);
  result = effect ? effect->CreateAdaptorPlugIn(record) : host_error::kNotAnEffectType;
  if (result != 0 && process) {
    // A process without its adaptor cannot render: it goes again, names and listeners with it.
    process->PrepareForRemoval();
    RemoveProcess(process);
  }
  return result;
}

CEffectTypeAS::CEffectTypeAS(std::uint32_t typeID, std::uint32_t productID, std::int32_t selector21Value)
    : CEffectType(typeID, productID, kAudioSuiteKind, selector21Value) {}
