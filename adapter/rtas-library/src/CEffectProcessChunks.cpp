// The effect process's chunk list and its controls-state chunk 'elck': every saved control's
// value under its four-character id, doubles for continuous and longs for discrete controls.
#include <cstring>

#include "CDAEError.h"
#include "CEffectProcess.h"
#include "CPluginControl_Continuous.h"
#include "CPluginControl_Discrete.h"
#include "LibraryUtilities.h"

// Writes the id's four bytes from the highest down, then a terminator, so name needs five bytes.
// For example, 0x656C636B gives "elck". Reading and writing the state both use this name, so they
// must agree on it.
void CEffectProcess::ControlEntryName(std::uint32_t id, char* name) {
  for (int i = 0; i < 4; ++i) name[i] = static_cast<char>(id >> (24 - 8 * i));
  name[4] = 0;
}

// A hidden controls-state chunk is left out of the count, and GetChunkID shifts its index to
// match. With three registered chunks and the state hidden, the host sees two.
std::int32_t CEffectProcess::GetNumChunks(std::int32_t* count) {
  auto registered = static_cast<std::int32_t>(m_chunks.size());
  if (count) *count = HidesControlsState() ? registered - 1 : registered;
  return 0;
}

std::int32_t CEffectProcess::GetChunkID(std::int32_t chunkIndex, std::uint32_t* chunkID) {
  // The shift steps over the first registered chunk: host index 1 becomes 2 and reads m_chunks[1].
  // The two methods must change together.
  if (HidesControlsState()) ++chunkIndex;
  if (chunkIndex < 1 || chunkIndex > static_cast<std::int32_t>(m_chunks.size()))
    return CProcess::GetChunkID(chunkIndex, chunkID);
  if (chunkID) *chunkID = m_chunks[chunkIndex - 1].id;
  return 0;
}

// An unknown id leaves name untouched and still returns 0.
std::int32_t CEffectProcess::GetChunkName(std::uint32_t chunkID, std::uint8_t* name) {
  for (const RegisteredChunk& chunk : m_chunks)
    if (chunk.id == chunkID && name) CStrToStr255(chunk.name.c_str(), name);
  return 0;
}

std::int32_t CEffectProcess::GetChunkSize(std::uint32_t chunkID, std::int32_t* size) {
  if (chunkID == kControlsStateChunk) {
    // The size is worked out while it is still 0 and kept afterwards, so later queries do not
    // rebuild the state.
    if (m_controlsStateSize == 0) {
      UpdateControlsState();
      m_controlsStateSize = m_controlsState.GetChunkSize();
    }
    if (size) *size = m_controlsStateSize;
    return 0;
  }
  if (m_hasRegisteredChunks) {
    for (const RegisteredChunk& chunk : m_chunks) {
      if (chunk.id != chunkID) continue;
      // A registered size covers the data alone, so the chunk header is added for the host.
      if (size) *size = chunk.size + static_cast<std::int32_t>(kChunkHeaderSize);
      return 0;
    }
  }
  return CProcess::GetChunkSize(chunkID, size);
}

std::int32_t CEffectProcess::GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) {
  if (chunkID != kControlsStateChunk) return CProcess::GetChunk(chunkID, chunk);
  if (!chunk) return host_error::kNullArgument;
  // The state is rebuilt on each request, so the chunk carries the current control values and not
  // what an earlier parse left in m_controlsState.
  UpdateControlsState();
  return m_controlsState.Write(chunk);
}

// Restores controls from a controls-state chunk; a null chunk or another id is ignored and returns
// 0. Controls with no entry in the chunk keep their values.
std::int32_t CEffectProcess::SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) {
  if (chunkID != kControlsStateChunk || !chunk) return 0;
  ParseControlsState(chunk);
  for (std::int32_t control = 1, count = NumControls(); control <= count; ++control) {
    // The master bypass is not restored from the state; CompareChunk leaves it out too, so the two
    // agree on what counts.
    if (control == m_masterBypassControl) continue;
    // The result is dropped, so a control that cannot be applied does not stop those after it.
    ApplyControlFromState(control, false);
  }
  return 0;
}

// Reports whether the chunk matches the current controls, stopping at the first difference. A null
// chunk or one with another id counts as equal. Parsing replaces the contents of m_controlsState,
// which GetChunk rebuilds before it writes.
std::int32_t CEffectProcess::CompareChunk(SFicPlugInChunk* chunk, std::uint8_t* equal) {
  bool same = true;
  if (chunk && chunk->chunkID == kControlsStateChunk) {
    ParseControlsState(chunk);
    for (std::int32_t control = 1, count = NumControls(); same && control <= count; ++control) {
      if (control != m_masterBypassControl && ControlDiffers(control)) same = false;
    }
  }
  if (equal) *equal = same ? 1 : 0;
  return 0;
}

// A control with no stored entry, or of neither known kind, counts as unchanged.
bool CEffectProcess::ControlDiffers(std::int32_t control) {
  CPluginControl* plain = GetControl(control);
  char name[5];
  ControlEntryName(plain->GetID(), name);
  if (auto* continuous = dynamic_cast<CPluginControl_Continuous*>(plain)) {
    double stored = 0;
    if (!m_controlsState.GetDouble(name, &stored)) return false;
    char storedText[256] = {};
    char currentText[256] = {};
    // Continuous values are compared by their display text, so a difference too small to show does
    // not count. Both values go through ContinuousToControl first and so lose precision alike. For
    // example, two values that both read "1.5" are equal.
    continuous->GetValueText(storedText, 255, continuous->ContinuousToControl(stored));
    continuous->GetValueText(currentText, 255, continuous->ContinuousToControl(continuous->GetContinuousValue()));
    return std::strcmp(storedText, currentText) != 0;
  }
  if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(plain)) {
    std::int32_t stored = 0;
    if (!m_controlsState.GetLong(name, &stored)) return false;
    // Both sides go through FromInt, so the comparison is between control values, as in
    // ApplyControlFromState.
    return discrete->FromInt(stored) != discrete->FromInt(discrete->GetIntValue());
  }
  return false;
}

std::int32_t CEffectProcess::ParseControlsState(const SFicPlugInChunk* chunk) {
  m_controlsState.Parse(chunk);
  return 0;
}

// Rebuilds the state from nothing, so entries left by a parsed chunk do not linger. Controls that
// are not saved, or are of neither kind, get no entry.
void CEffectProcess::UpdateControlsState() {
  m_controlsState.Clear();
  for (std::int32_t control = 1, count = NumControls(); control <= count; ++control) {
    if (!IsSavedControl(control)) continue;
    CPluginControl* plain = GetControl(control);
    char name[5];
    ControlEntryName(plain->GetID(), name);
    if (auto* continuous = dynamic_cast<CPluginControl_Continuous*>(plain))
      m_controlsState.AddDouble(name, continuous->GetContinuousValue());
    else if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(plain))
      m_controlsState.AddLong(name, discrete->GetIntValue());
  }
}

// Turns the stored entry into a control value and sets it. A missing entry returns 0 and changes
// nothing, while a control of neither kind is an error. With direct the value goes straight to
// ApplyControlValue, otherwise through SetControlValue; SetChunk takes the second way.
std::int32_t CEffectProcess::ApplyControlFromState(std::int32_t control, bool direct) {
  CPluginControl* plain = GetControl(control);
  char name[5];
  ControlEntryName(plain->GetID(), name);
  std::int32_t value = 0;
  if (auto* continuous = dynamic_cast<CPluginControl_Continuous*>(plain)) {
    double stored = 0;
    if (!m_controlsState.GetDouble(name, &stored)) return 0;
    value = continuous->ContinuousToControl(stored);
  } else if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(plain)) {
    std::int32_t stored = 0;
    if (!m_controlsState.GetLong(name, &stored)) return 0;
    value = discrete->FromInt(stored);
  } else {
    return host_error::kGeneric;
  }
  return direct ? ApplyControlValue(control, value) : SetControlValue(control, value);
}
