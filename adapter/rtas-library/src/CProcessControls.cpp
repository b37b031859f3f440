// The process's control operations: values, names, texts, touches.
#include <algorithm>
#include <cstring>
#include <limits>

#include "CDAEError.h"
#include "CProcess.h"
#include "CProcessControlArrays.h"
#include "HostEngine.h"
#include "HostMessageServer.h"
#include "LibraryUtilities.h"

namespace {

// The surface GetControlName passes on, since its own callers name none.
constexpr std::uint32_t kControlNameSurface = FourCC("PcTL");
// GetControlNameOfLength sizes its local buffer from this length plus one for the terminator, so
// the two must change together.
constexpr std::int32_t kControlNameLength = 31;

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and is then clamped:
// 2147483647 plus 1 stays 2147483647 instead of wrapping to a negative value.
std::int32_t SaturatedAdd(std::int32_t value, std::int32_t step) {
  std::int64_t sum = std::int64_t{value} + step;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void CProcess::AddControl(CPluginControl* control) { m_controls.Add(control); }

CPluginControl* CProcess::GetControl(std::int32_t control) const { return m_controls.Get(control); }

bool CProcess::IsValidControlIndex(std::int32_t control) const { return m_controls.IsValidIndex(control); }

// Guards each access to m_arrays in these operations. Entry 0 is unused, so control 3 needs a
// count of at least 4. The control itself must exist too, and without arrays the answer is false
// for any index.
bool CProcess::HasControlEntry(std::int32_t control) const {
  return m_arrays && control >= 1 && static_cast<std::size_t>(control) < m_arrays->count &&
         IsValidControlIndex(control);
}

std::int32_t CProcess::GetNumControls(std::int16_t* count) {
  // Limited before the cast, because a larger count would turn negative in 16 bits.
  if (count) *count = static_cast<std::int16_t>(std::min<std::int32_t>(m_controls.Count(), 32767));
  return 0;
}

// An index without a control is no error here: the flags read 0 and the call still succeeds.
// Several of the getters below follow the same rule.
std::int32_t CProcess::GetControlFlags(std::int32_t control, std::int16_t* flags) {
  if (flags) *flags = IsValidControlIndex(control) ? GetControl(control)->GetFlags() : 0;
  return 0;
}

std::int32_t CProcess::GetControlNumSteps(std::int32_t control, std::int32_t* steps) {
  if (steps) *steps = IsValidControlIndex(control) ? GetControl(control)->GetNumSteps() : 0;
  return 0;
}

// A CDAEError raised while parsing becomes the returned code, and value is then left untouched. An
// invalid index writes 0 and succeeds.
std::int32_t CProcess::ControlValueFromText(std::int32_t control, std::int32_t* value, const char* text) {
  std::int32_t read = 0;
  if (IsValidControlIndex(control)) {
    try {
      read = GetControl(control)->ValueFromText(text);
    } catch (const CDAEError& error) {
      return error.GetCode();
    }
  }
  if (value) *value = read;
  return 0;
}

std::int32_t CProcess::IsValidControlCharacter(std::int32_t control, char c, std::uint8_t* flag) {
  if (flag) *flag = IsValidControlIndex(control) && GetControl(control)->IsValidTextCharacter(c) ? 1 : 0;
  return 0;
}

std::int32_t CProcess::FormatControlValue(std::int32_t control, std::int32_t value, std::uint8_t* text,
                                          std::int32_t maximum) {
  if (!text) return 0;
  // Zeroed so that an invalid index yields an empty string.
  char plain[256] = {0};
  if (IsValidControlIndex(control)) GetControl(control)->GetValueText(plain, ClampTextLength(maximum), value);
  CStrToStr255(plain, text);
  return 0;
}

std::int32_t CProcess::GetControlName(std::int32_t control, char* name) {
  if (!name) return 0;
  if (IsValidControlIndex(control)) {
    GetControl(control)->GetNameOfLength(name, kControlNameLength, kControlNameSurface);
  } else {
    name[0] = 0;
  }
  return 0;
}

// For an existing control the control itself fits the name to the maximum and the surface.
// Otherwise the name comes from GetControlName and is cut here.
std::int32_t CProcess::GetControlNameOfLength(std::int32_t control, char* name, std::int32_t maximum,
                                              std::uint32_t surface, std::int16_t* out) {
  if (out) *out = 0;
  if (!name) return 0;
  if (IsValidControlIndex(control)) {
    GetControl(control)->GetNameOfLength(name, maximum, surface);
    return 0;
  }
  char full[kControlNameLength + 1];
  std::int32_t result = GetControlName(control, full);
  // The terminator goes after the copied characters, so name needs room for one byte more than
  // this count.
  std::size_t count = std::min(std::strlen(full), static_cast<std::size_t>(ClampTextLength(maximum)));
  std::memcpy(name, full, count);
  name[count] = 0;
  return result;
}

std::int32_t CProcess::GetControlListenerName(std::int32_t control, char* name) {
  GetControlName(control, name);
  return 0;
}

std::int32_t CProcess::GetControlValue(std::int32_t control, std::int32_t* value) {
  if (value) *value = IsValidControlIndex(control) ? GetControl(control)->GetValue() : 0;
  return 0;
}

// With a message object and an entry, the change is only requested from the host, inside a touch
// and release pair. Otherwise it is applied at once and then announced through
// ControlValueChanged.
std::int32_t CProcess::SetControlValue(std::int32_t control, std::int32_t value) {
  if (GetMessageObject() && HasControlEntry(control)) {
    // The host records the change and sends it back; nothing is applied here.
    TouchControl(control);
    // Kept in a variable because the release must follow even when the request fails; the caller
    // gets the result of the request, not of the touch or release.
    std::int32_t result = SendControlMessage(control, FourCC("SETV"), FourCC("CAVL"), value);
    ReleaseControl(control);
    return result;
  }
  if (!IsValidControlIndex(control)) return 0;
  ApplyControlValue(control, value);
  ControlValueChanged(control, value);
  return 0;
}

// Takes the same route as SetControlValue, so with a host the sum is a request, based on the value
// the control holds now.
std::int32_t CProcess::IncrementControlValue(std::int32_t control, std::int32_t step) {
  std::int32_t value = 0;
  GetControlValue(control, &value);
  SetControlValue(control, SaturatedAdd(value, step));
  return 0;
}

std::int32_t CProcess::GetControlDefaultValue(std::int32_t control, std::int32_t* value) {
  // For an invalid index this writes 0 through GetControlValue.
  if (!IsValidControlIndex(control)) return GetControlValue(control, value);
  if (value) *value = GetControl(control)->GetDefaultValue();
  return 0;
}

std::int32_t CProcess::SetControlDefaultValue(std::int32_t control, std::int32_t value) {
  if (IsValidControlIndex(control)) GetControl(control)->SetDefaultValue(value);
  return 0;
}

std::int32_t CProcess::GetControlChangeCount(std::int32_t* count) {
  // A negative counter is not reported; the caller's variable then keeps its old content.
  if (count && m_controlChangeCount >= 0) *count = m_controlChangeCount;
  return 0;
}

// The control gets the value first, since ApplyControlToAlgorithm is handed only the index. After
// that the host is told the current value, if the control has an entry.
std::int32_t CProcess::ApplyControlValue(std::int32_t control, std::int32_t value) {
  if (IsValidControlIndex(control)) {
    GetControl(control)->SetValue(value);
    ApplyControlToAlgorithm(control);
  }
  std::int32_t result = 0;
  if (GetMessageObject() && HasControlEntry(control)) {
    result = SendControlMessage(control, FourCC("CURV"), FourCC("CAVL"), value);
  }
  // Counts every request, also one for a control that does not exist.
  if (m_controlChangeCount < std::numeric_limits<std::int32_t>::max()) ++m_controlChangeCount;
  return result;
}

// Applies the sum directly, without the touch and the host request that IncrementControlValue can
// cause.
std::int32_t CProcess::IncrementAppliedControlValue(std::int32_t control, std::int32_t step) {
  std::int32_t value = 0;
  GetControlValue(control, &value);
  ApplyControlValue(control, SaturatedAdd(value, step));
  return 0;
}

std::int32_t CProcess::Routine82(std::int32_t control, std::int32_t* value) {
  if (value) *value = IsValidControlIndex(control) ? GetControl(control)->Routine82() : 0;
  return 0;
}

std::int32_t CProcess::Routine88(std::int32_t control, std::int32_t* value) {
  // The answer for an invalid index is 1 here, not 0 as in Routine82 and Routine89.
  if (value) *value = IsValidControlIndex(control) ? GetControl(control)->Routine88() : 1;
  return 0;
}

std::int32_t CProcess::Routine89(std::int32_t control, std::int32_t* value) {
  if (value) *value = IsValidControlIndex(control) ? GetControl(control)->Routine89() : 0;
  return 0;
}

std::int32_t CProcess::GetInstanceNameID(std::intptr_t* nameID) {
  if (nameID) *nameID = m_instanceNameID;
  return 0;
}

std::int32_t CProcess::GetControlNameID(std::int32_t control, std::intptr_t* nameID) {
  if (nameID) *nameID = HasControlEntry(control) ? m_arrays->nameIDs[control] : 0;
  return 0;
}

std::int32_t CProcess::GetControlValueText(std::int32_t control, std::int32_t value, char* text, std::int32_t maximum) {
  if (!text) return 0;
  // A maximum of 131 becomes 31, while 99 stays 99.
  if (maximum >= 100) maximum -= 100;
  if (IsValidControlIndex(control)) {
    GetControl(control)->GetValueText(text, maximum, value);
    return 0;
  }
  std::uint8_t formatted[256] = {0};
  FormatControlValue(control, value, formatted, 255);
  // Byte 0 holds the length and the characters start at byte 1. For "-6 dB" the length is 5, and a
  // limit of 3 copies "-6 ".
  std::size_t count = std::min<std::size_t>(formatted[0], static_cast<std::size_t>(ClampTextLength(maximum)));
  std::memcpy(text, formatted + 1, count);
  text[count] = 0;
  return 0;
}

// Touches nest, and only the step from 0 to 1 is sent. Inside an outer touch, SetControlValue
// moves the count from 1 to 2 and back without sending a touch message.
std::int32_t CProcess::TouchControl(std::int32_t control) {
  if (!GetMessageObject() || !HasControlEntry(control)) return 0;
  std::int32_t result = 0;
  std::int32_t& touches = m_arrays->touchCounts[control];
  if (touches == 0) result = SendControlMessage(control, FourCC("SETV"), FourCC("CTCH"), 1);
  // Counted even if the message failed, so that each touch still pairs with one release. At the
  // upper limit the count stays put rather than overflowing.
  if (touches < std::numeric_limits<std::int32_t>::max()) ++touches;
  return result;
}

std::int32_t CProcess::ReleaseControl(std::int32_t control) {
  if (!GetMessageObject() || !HasControlEntry(control)) return 0;
  std::int32_t& touches = m_arrays->touchCounts[control];
  // A release without a touch is ignored, so that the next touch is still announced.
  if (touches <= 0) return 0;
  // Only the release that brings the count back to 0 goes on to the message below; the count is
  // already lowered when it is sent.
  if (--touches != 0) return 0;
  return SendControlMessage(control, FourCC("SETV"), FourCC("CTCH"), 0);
}

// Unlike the getters above, this reports an invalid index as an error, and still fills id with a
// placeholder.
std::int32_t CProcess::GetControlID(std::int32_t control, std::uint32_t* id) {
  if (!IsValidControlIndex(control)) {
    if (id) *id = FourCC("NONE");
    return host_error::kBadControlIndex;
  }
  if (id) *id = GetControl(control)->GetID();
  return 0;
}

// Shared by the touch, request and current-value messages, which differ in type, class and value.
// Without an entry nothing is sent and the result is 0.
std::int32_t CProcess::SendControlMessage(std::int32_t control, std::uint32_t type, std::uint32_t messageClass,
                                          std::int32_t value) {
  if (!HasControlEntry(control)) return 0;
  // The host's id for the control, not its index, is what goes into the record.
  std::intptr_t nameID = m_arrays->nameIDs[control];
  // The record carries 32-bit name ids; an id that does not fit is never cut.
  if (nameID < 0 || static_cast<std::uintptr_t>(nameID) > std::numeric_limits<std::uint32_t>::max()) {
    return host_error::kGeneric;
  }
  std::uint8_t record[kTouchMessageLength];
  BuildControlMessage(record, static_cast<std::uint32_t>(nameID), type, messageClass, value);
  // Only the low 16 bits count, read as signed: 0xFFFF is returned as -1.
  return static_cast<std::int16_t>(FicSDSDispatchToken(record));
}
