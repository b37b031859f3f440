/*
 * Shows a discrete control of 0 to 1 as two names and reads text back by comparing it, ignoring
 * case, with the on name; any other text means off.
 */
#include "CPluginControl_OnOff.h"

#include <algorithm>
#include <cstring>

#include "LibraryUtilities.h"

namespace {

void CopyStateName(char* destination, std::size_t capacity, const char* name) {
  // Room for the terminator is kept, so long names are cut to capacity - 1 characters.
  std::size_t length = std::min(std::strlen(name), capacity - 1);
  std::memcpy(destination, name, length);
  destination[length] = 0;
}

}  // namespace

CPluginControl_OnOff::CPluginControl_OnOff(std::uint32_t id, const char* name, std::int32_t defaultValue,
                                           std::uint8_t flag, const char* onName, const char* offName)
    : CPluginControl_Discrete(id, name, 0, 1, defaultValue, flag) {
  // A single custom name is ignored: both must be given, or "On" and "Off" are used.
  bool named = onName && offName;
  CopyStateName(m_onName, kNameBytes, named ? onName : "On");
  CopyStateName(m_offName, kNameBytes, named ? offName : "Off");
}

std::int32_t CPluginControl_OnOff::ValueFromText(const char* text) const {
  return FromInt(CompareTextNoCase(text, m_onName) == 0 ? 1 : 0);
}

bool CPluginControl_OnOff::IsValidTextCharacter(char c) const {
  return c == 'O' || c == 'o' || c == 'n' || CPluginControl_Discrete::IsValidTextCharacter(c);
}

void CPluginControl_OnOff::GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const {
  bool on = ToInt(value) == 1;
  // With room for fewer than two characters, a digit stands in for the name.
  const char* text = ClampTextLength(maximum) >= 2 ? (on ? m_onName : m_offName) : (on ? "1" : "0");
  WriteValueText(buffer, maximum, text);
}
