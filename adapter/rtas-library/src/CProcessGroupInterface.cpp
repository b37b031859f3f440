/*
 * Supplies default answers for a process group's host-facing routines, along with an interface
 * version and a component callback that live at file scope and are shared by all groups. A typical
 * query writes zero or empty text through Put and returns 0; some return a host_error code without
 * touching the output. The Spec, Form and Value methods unpack records or add an output pointer
 * and then call the plain method of the same name, so the behaviour sits in the plain method. Free
 * functions read the shared values, or reach the current group through GetProcessGroup.
 */
#include "CProcessGroupInterface.h"

#include <cassert>
#include <cstring>

#include "GroupSingleton.h"
#include "LibraryUtilities.h"

namespace {

// Shared by the whole module, not kept per group. It is 99 before any group exists, and
// constructing a group writes 99 again over whatever was set earlier.
std::int32_t g_interfaceVersion = 99;
// Null until SetComponentCallback runs, so code that gets it from GetComponentCallback must test
// it before calling through it.
HostComponentCallback g_componentCallback = nullptr;

// Defaults write their answer only where the host gave somewhere to write it.
template <class T, class V>
void Put(T* out, V value) {
  // The cast lets a literal 0 or 1 fill outputs of different widths, and also EMeterOrientation,
  // which an int does not convert to implicitly.
  if (out) *out = static_cast<T>(value);
}

// Zeroes one byte, the length byte of a length-prefixed string, so the text reads as empty
// whatever follows it.
void PutEmptyText(std::uint8_t* text) { Put(text, 0); }
// For a zero-terminated string the same single byte is the terminator. The rest of the buffer is
// not cleared.
void PutEmptyText(char* text) { Put(text, 0); }

}  // namespace

std::int32_t GetInterfaceVersion() { return g_interfaceVersion; }

HostComponentCallback GetComponentCallback() { return g_componentCallback; }

// Looks the group up on every call instead of keeping a pointer, so it works with whichever group
// GetProcessGroup returns at that moment.
std::int32_t QueryGroupProperty(std::int32_t value, std::int16_t kind, CProcessGroupInterface::SGroupProperty* result) {
  CProcessGroupInterface* group = GetProcessGroup();
  // Without a group the caller gets kNoGroup and result stays unwritten.
  if (!group) return host_error::kNoGroup;
  return group->GetGroupProperty(value, kind, result);
}

// Runs before the body of a derived constructor, so a derived group that wants another version has
// to call SetInterfaceVersion there, after this has put 99 back.
CProcessGroupInterface::CProcessGroupInterface() { SetInterfaceVersion(99); }

CProcessGroupInterface::~CProcessGroupInterface() = default;

// Takes effect for the whole module and checks no range.
void CProcessGroupInterface::SetInterfaceVersion(std::int32_t version) { g_interfaceVersion = version; }

// The two ranges meet, so -6 through 167 pass, 174 values in all, while -7 and 168 are refused. A
// selector added past either end needs that bound moved.
bool CProcessGroupInterface::IsKnownSelector(std::int16_t selector) {
  return (selector >= 0 && selector <= 167) || (selector >= -6 && selector <= -1);
}

// Closes each open host call and then reopens the same number, so the nesting depth on return
// equals that on entry. With two open, the probe yields 2, the loop leaves twice to reach 0, two
// enters restore the depth, and the caller gets 2.
std::int32_t CProcessGroupInterface::YieldHostCalls() {
  // This enter is paired with the leave on the next line, whose result is then the depth before
  // this method was called. Leaving without it would already close one of the caller's own levels.
  EnterHostCall();
  const std::int32_t open = LeaveHostCall();
  // Leave only what is open: outside any routine nothing was entered and nothing is left.
  std::int32_t depth = open;
  while (depth > 0) depth = LeaveHostCall();
  // Holds when the countdown ends exactly at zero. A negative count skips the loop above and is
  // caught here, in builds that keep asserts.
  assert(depth >= 0);
  // Counts by the saved value, because depth has been run down to 0 by now.
  for (std::int32_t i = 0; i < open; ++i) EnterHostCall();
  return open;
}

// Views.
std::int32_t CProcessGroupInterface::DrawView(std::uint32_t, std::int32_t, Rect*) { return 0; }
// The view and event defaults read none of their arguments, so a null event or rectangle is
// accepted here.
std::int32_t CProcessGroupInterface::ViewMouseDown(std::uint32_t, std::int32_t, EventRecord*) { return 0; }
std::int32_t CProcessGroupInterface::ViewKeyDown(std::uint32_t, std::int32_t, EventRecord*, std::uint8_t*) { return 0; }
std::int32_t CProcessGroupInterface::Idle(std::uint32_t, std::int32_t, EventRecord*) { return 0; }
// The rectangle is not written, so the caller keeps whatever it passed in.
std::int32_t CProcessGroupInterface::GetViewRect(std::uint32_t, std::int32_t, Rect*) { return 0; }
std::int32_t CProcessGroupInterface::SetViewPort(std::uint32_t, std::int32_t, OpaqueGrafPtr*) { return 0; }
std::int32_t CProcessGroupInterface::Routine48(std::uint32_t, std::int32_t, Point) { return 0; }
std::int32_t CProcessGroupInterface::Routine8(std::uint32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine9(std::uint32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::HitTestView(std::uint32_t, std::int32_t, Point, std::int32_t*) { return 0; }

// Group and types.
std::int32_t CProcessGroupInterface::GetManufacturerName(std::int32_t maximum, std::uint8_t* name) {
  // With no buffer there is nothing to fill, and 0 still reports success.
  if (!name) return 0;
  // Room for 255 characters and a terminator, which is the longest text a one-byte length prefix
  // can describe.
  char fitted[256];
  // The host's maximum goes through the clamp before it is used as a length. When the whole word
  // fits, the caller ends up with a length byte of 5 followed by its five letters.
  FitTextToLength(fitted, "Other", ClampTextLength(maximum));
  CStrToStr255(fitted, name);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine25(std::uint32_t, std::int32_t* value) {
  Put(value, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetTypeName(std::uint32_t, std::int32_t, std::uint8_t* name) {
  // The base has no types of its own to name, so any type and index give the empty string.
  PutEmptyText(name);
  return 0;
}
std::int32_t CProcessGroupInterface::SetSampleRate(std::int32_t rate) {
  // Stored without a range check, so a reader of m_sampleRate must cope with whatever the host
  // sends.
  m_sampleRate = rate;
  return 0;
}
std::int32_t CProcessGroupInterface::Routine125(std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::SetTimeCodeInfo(SFicTimeCodeInfo* info) {
  // A null record leaves both members as they were. Otherwise both are replaced together, so
  // format and offset come from the same record.
  if (info) {
    m_timeCodeFormat = info->format;
    m_timeCodeOffset = info->offset;
  }
  return 0;
}
std::int32_t CProcessGroupInterface::Routine10(std::uint32_t, std::int32_t, std::int16_t* count) {
  Put(count, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetStemFormats(std::uint32_t, std::int32_t, SFicPlugInStemFormats* formats) {
  // Filled even though the call goes on to return an error, so a caller that reads the record
  // anyway finds the same value in all three fields.
  if (formats) *formats = {-100, -100, -100};
  // Returned whether or not a record was given. A derived group that fills in real formats has to
  // return its own result instead of this code.
  return host_error::kNoStemFormats;
}
std::int32_t CProcessGroupInterface::SetComponentCallback(HostComponentCallback callback) {
  // Replaces the one callback shared by all groups: the last call wins, and passing null clears
  // it.
  g_componentCallback = callback;
  return 0;
}
std::int32_t CProcessGroupInterface::Routine15(std::uint32_t, std::int32_t, EventRecord*) { return 0; }
std::int32_t CProcessGroupInterface::Routine16() { return 0; }
std::int32_t CProcessGroupInterface::Routine17(std::uint32_t, std::int32_t, std::int16_t* count) {
  Put(count, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine18() { return 0; }
// Creates nothing and leaves the output unwritten, so a derived group has to supply both the
// process and the number written there.
std::int32_t CProcessGroupInterface::CreateProcess(std::uint32_t, std::int32_t*) { return 0; }
std::int32_t CProcessGroupInterface::DeleteProcess(std::uint32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::PrepareForRemoval(std::uint32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::GetNumTypes(std::int16_t* count) {
  // With a count of zero, a caller that loops over the types has nothing further to ask.
  Put(count, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine23(std::uint32_t, std::int32_t, std::int16_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine24(std::uint32_t, std::int32_t, std::int16_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine79(std::uint32_t, std::int16_t* value) {
  Put(value, 0);
  return 0;
}
// The three spare queries do not answer alike: A writes 0 and returns 0, B returns kSpareQuery,
// and C returns 0 with nothing to write. Keep them apart when editing.
std::int32_t CProcessGroupInterface::SpareSpecifierQueryA(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, std::int32_t, std::uint8_t* out) {
  Put(out, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::SpareSpecifierQueryB(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, std::int32_t) {
  return host_error::kSpareQuery;
}
std::int32_t CProcessGroupInterface::SpareSpecifierQueryC(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, std::int32_t) {
  return 0;
}

// Connections.
std::int32_t CProcessGroupInterface::IsInputConnected(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t* flag) {
  Put(flag, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::IsOutputEnabled(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t* flag) {
  // The one connection flag that defaults to 1: an output counts as enabled although
  // IsOutputConnected reports it as not connected.
  Put(flag, 1);
  return 0;
}
std::int32_t CProcessGroupInterface::IsOutputConnected(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t* flag) {
  Put(flag, 0);
  return 0;
}
// The last argument is dropped, so IsInputConnected still answers 0 after this call. ConnectOutput
// and IsOutputConnected behave the same way.
std::int32_t CProcessGroupInterface::ConnectInput(std::uint32_t, std::int32_t, std::int32_t, std::intptr_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::ConnectOutput(std::uint32_t, std::int32_t, std::int32_t, std::intptr_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::DisconnectInput(std::uint32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::DisconnectOutput(std::uint32_t, std::int32_t, std::int32_t) { return 0; }

// Group queries.
std::int32_t CProcessGroupInterface::GetGroupInfo(std::int32_t* value, char**) {
  // Just the first output gets an answer; the char** argument is left as the caller set it.
  Put(value, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::QueryGroupFeature(std::int16_t feature, std::int32_t* answer,
                                                       std::int32_t argument, std::uint32_t* value) {
  // Written first, so that a feature not matched below still gets a definite 0.
  Put(answer, 0);
  // Both conditions are needed. Feature 21 with argument 1 gives answer 1 and value 27; feature 21
  // with argument 0, or feature 20 with argument 1, gives answer 0 and leaves value untouched.
  if (feature == 21 && argument > 0) {
    Put(answer, 1);
    Put(value, 27);
  }
  return 0;
}
std::int32_t CProcessGroupInterface::GetProcessFlags(std::int32_t* flags, std::int32_t* attributes, std::uint32_t,
                                                     std::int32_t, std::int32_t) {
  // Each pointer is tested on its own, so a caller may ask for just one of the two.
  Put(flags, 0);
  Put(attributes, 0);
  return 0;
}
// Does not call GetProcessFlags, nor the other way round, so a class with flags to report has to
// supply both methods.
std::int32_t CProcessGroupInterface::GetProcessFlags2(std::int32_t* flags, std::int32_t* attributes, std::uint32_t,
                                                      std::int32_t, std::int32_t) {
  Put(flags, 0);
  Put(attributes, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetGroupProperty(std::int32_t, std::int16_t, SGroupProperty*) {
  // The record is not written. QueryGroupProperty hands this code straight back to its caller when
  // the group keeps this default.
  return host_error::kNotSupported;
}

// Controls.
std::int32_t CProcessGroupInterface::GetNumControls(std::uint32_t, std::int32_t, std::int16_t* count) {
  // Consistent with defaults such as GetControlName and GetControlValue, which answer for any
  // control number without checking it, as there are no controls to check against.
  Put(count, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetMasterBypassControl(std::uint32_t, std::int32_t, std::int32_t* control) {
  // Control loops in CProcess start at 1, so 0 does not match a control there.
  Put(control, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlFlags(std::uint32_t, std::int32_t, std::int32_t, std::int16_t* flags) {
  Put(flags, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlNumSteps(std::uint32_t, std::int32_t, std::int32_t,
                                                        std::int32_t* steps) {
  Put(steps, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlName(std::uint32_t, std::int32_t, std::int32_t, char* name) {
  PutEmptyText(name);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlNameOfLength(std::uint32_t, std::int32_t, std::int32_t, char* name,
                                                            std::int32_t, std::uint32_t, std::int16_t*) {
  // The length limit is not consulted, since just one zero byte is written. The final int16 output
  // stays unwritten.
  PutEmptyText(name);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlValue(std::uint32_t, std::int32_t, std::int32_t, std::int32_t* value) {
  Put(value, 0);
  return 0;
}
// The value is dropped, so GetControlValue keeps answering 0 afterwards.
std::int32_t CProcessGroupInterface::SetControlValue(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::Routine49(std::uint32_t, std::int32_t, std::int32_t, SFicAutoTimeRampData*) {
  return 0;
}
// The return value is the result itself and not a status, hence the wider type. Routine73Value
// turns it into a status plus an output, and Routine74 is paired with Routine74Value in the same
// way.
std::intptr_t CProcessGroupInterface::Routine73(std::uint32_t, std::int32_t, std::int32_t, SFicTDMAutoElem***) {
  return 0;
}
std::intptr_t CProcessGroupInterface::Routine74(std::uint32_t, std::int32_t, std::int32_t, void**) { return 0; }
// There is no output pointer, so the return value is the page count and 0 means no pages. An error
// code returned from here would be taken for a count.
std::int32_t CProcessGroupInterface::GetNumPages(std::uint32_t, std::int32_t, std::uint32_t, std::int16_t) { return 0; }
std::int32_t CProcessGroupInterface::GetPageControlIndex(std::uint32_t, std::int32_t, std::uint32_t, std::int16_t,
                                                         std::int16_t, std::int16_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::HasPageLayout(std::uint32_t, std::int32_t, std::uint32_t, std::int16_t) {
  return 0;
}
// Refuses instead of answering 0, and writes neither output; Routine167 does the same. Callers
// must look at the code before reading the outputs.
std::int32_t CProcessGroupInterface::Routine166(std::uint32_t, std::int32_t, std::uint8_t*, std::int32_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine167(std::uint32_t, std::int32_t, std::int32_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine75() { return 0; }
// Accepted but not remembered, so GetBypassed still answers 0 after this call.
std::int32_t CProcessGroupInterface::SetBypassed(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t) { return 0; }
std::int32_t CProcessGroupInterface::GetBypassed(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t* flag) {
  Put(flag, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine50(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine52(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t* flag) {
  Put(flag, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine133(std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t,
                                                std::int32_t*) {
  return 0;
}
std::int32_t CProcessGroupInterface::Routine134(std::uint32_t, std::int32_t, std::uint32_t*) { return 0; }
std::int32_t CProcessGroupInterface::Routine135(std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t*) {
  return 0;
}

// Meters.
std::int32_t CProcessGroupInterface::GetNumMeters(std::uint32_t, std::int32_t, std::int32_t* count) {
  Put(count, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetMeterValues(std::uint32_t, std::int32_t, std::int32_t, std::int32_t* values) {
  // Clears one element. If the caller passed an array, the later elements keep what they held.
  Put(values, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine55(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t*) { return 0; }
std::int32_t CProcessGroupInterface::GetMeterOrientation(std::uint32_t, std::int32_t, std::int32_t,
                                                         EMeterOrientation* orientation) {
  Put(orientation, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetNumMetersOfType(std::uint32_t, std::int32_t, EMeterType, std::int32_t* count) {
  // The meter type is ignored, which agrees with GetNumMeters: none in total, so none of any type.
  Put(count, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetMeterOfType(std::uint32_t, std::int32_t, EMeterType, std::int32_t,
                                                    std::int32_t* meter) {
  // Written as 0 for any type and position. With GetNumMetersOfType at 0 there is no valid
  // position to ask for.
  Put(meter, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::HasMeterClipped(std::uint32_t, std::int32_t, std::uint8_t* clipped) {
  Put(clipped, 0);
  return 0;
}
// Nothing needs resetting, because HasMeterClipped answers 0 whatever happened before.
std::int32_t CProcessGroupInterface::ClearMeterClips(std::uint32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine160(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::Routine161(std::uint32_t, std::int32_t, std::uint8_t*) { return 0; }
std::int32_t CProcessGroupInterface::Routine162(std::uint32_t, std::int32_t, std::int32_t, void*, std::uint8_t*) {
  return 0;
}
std::int32_t CProcessGroupInterface::Routine163(std::uint32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine164(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }

// Chunks.
std::int32_t CProcessGroupInterface::GetNumChunks(std::uint32_t, std::int32_t, std::int32_t*) { return 0; }
// The chunk defaults return 0 and leave ID, name, size and record unwritten. A class that saves
// state has to supply them as a set, because count, ID, size, reading and writing must agree with
// each other.
std::int32_t CProcessGroupInterface::GetChunkID(std::uint32_t, std::int32_t, std::int32_t, std::uint32_t*) { return 0; }
std::int32_t CProcessGroupInterface::GetChunkName(std::uint32_t, std::int32_t, std::uint32_t, std::uint8_t*) {
  return 0;
}
std::int32_t CProcessGroupInterface::GetChunkSize(std::uint32_t, std::int32_t, std::uint32_t, std::int32_t*) {
  return 0;
}
std::int32_t CProcessGroupInterface::GetChunk(std::uint32_t, std::int32_t, std::uint32_t, SFicPlugInChunk*) {
  return 0;
}
std::int32_t CProcessGroupInterface::SetChunk(std::uint32_t, std::int32_t, std::uint32_t, SFicPlugInChunk*) {
  return 0;
}
std::int32_t CProcessGroupInterface::CompareChunk(std::uint32_t, std::int32_t, SFicPlugInChunk*, std::uint8_t* equal) {
  // Set along with the error code, so a caller that reads just the flag sees "not equal".
  Put(equal, 0);
  return host_error::kUnknownRoutine;
}
std::int32_t CProcessGroupInterface::Routine165(std::uint32_t, std::int32_t, std::uint8_t*) { return 0; }
std::int32_t CProcessGroupInterface::GetControlChangeCount(std::uint32_t, std::int32_t, std::int32_t*) { return 0; }

// Plug-in records.
std::int32_t CProcessGroupInterface::GetPlugInSpec(SFicPlugInSpec*, std::int32_t, std::int32_t) {
  // The record is left unwritten and the code says so, whereas SetPlugInSpec and GetPlugInSpecCopy
  // return 0.
  return host_error::kNotHandled;
}
// Does not fall back on GetPlugInSpec, so a class that offers both forms has to supply both.
// GetStemPlugInSpecSpec ends up here.
std::int32_t CProcessGroupInterface::GetStemPlugInSpec(SFicPlugInSpec*, std::int32_t, std::int32_t, std::int32_t,
                                                       std::int32_t, std::int32_t) {
  return host_error::kNotHandled;
}
std::int32_t CProcessGroupInterface::SetPlugInSpec(std::uint32_t, std::int32_t, SFicPlugInSpec*) { return 0; }
std::int32_t CProcessGroupInterface::GetPlugInSpecCopy(std::uint32_t, std::int32_t, SFicPlugInSpec*) { return 0; }
std::int32_t CProcessGroupInterface::Routine141(std::uint32_t, std::int32_t, SFicPlugInSpec*, std::int32_t,
                                                std::int32_t*) {
  return 0;
}
std::int32_t CProcessGroupInterface::Routine142(std::uint32_t, std::int32_t, SFicPlugInSpec*, std::int32_t,
                                                std::int32_t*) {
  return 0;
}

// Broadcast flags and process values.
std::int32_t CProcessGroupInterface::Routine69(std::uint8_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine70(std::uint8_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine71(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine72(std::uint8_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine143(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine157(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t) { return 0; }
// This and GetDelaySamplesLong do not call each other, so a class that reports a delay has to
// supply both and keep them equal.
std::int32_t CProcessGroupInterface::GetDelaySamples(std::uint32_t, std::int32_t, std::int16_t* delay) {
  Put(delay, 0);
  return 0;
}
// A delay of 40000 samples fits here but not in the 16-bit output above, which stops at 32767.
std::int32_t CProcessGroupInterface::GetDelaySamplesLong(std::uint32_t, std::int32_t, std::int32_t* delay) {
  Put(delay, 0);
  return 0;
}

// Operations this base does not support.
std::int32_t CProcessGroupInterface::Routine91(std::int32_t) { return host_error::kNotSupported; }
// From Routine91 to GetAuxOutputStemInfo each method returns kNotSupported and writes no output,
// so the outputs mean nothing unless a derived class answers.
std::int32_t CProcessGroupInterface::GetTypeKind(std::uint32_t, std::int32_t*) { return host_error::kNotSupported; }
std::int32_t CProcessGroupInterface::GetTypeGestalt(std::uint32_t, std::int32_t, std::int32_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::GetCustomString(std::uint32_t, std::int32_t, std::int32_t, std::uint8_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::GetInputPortInfo(std::uint32_t, std::int32_t, std::int16_t, std::int16_t,
                                                      SPortRecord*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::GetOutputPortInfo(std::uint32_t, std::int32_t, std::int16_t, std::int16_t,
                                                       SPortRecord*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine96(std::uint32_t, std::int32_t, std::int16_t, std::int16_t, std::int16_t,
                                               std::int16_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine97(std::uint32_t, std::int32_t, std::int16_t, std::int16_t, std::int16_t,
                                               std::int16_t, std::uint8_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine101(std::uint32_t, std::int32_t) { return host_error::kNotSupported; }
std::int32_t CProcessGroupInterface::Routine102(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine103(std::uint32_t, std::int32_t, std::int16_t, std::int32_t,
                                                std::int32_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine104(std::uint32_t, std::int32_t, std::int32_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::Routine105(std::uint32_t, std::int32_t, std::int32_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::GetNumAuxOutputStems(std::uint32_t, std::int32_t, std::int32_t*) {
  return host_error::kNotSupported;
}
std::int32_t CProcessGroupInterface::GetAuxOutputStemInfo(std::uint32_t, std::int32_t, std::int32_t,
                                                          SFicPlugInStemInfo*) {
  return host_error::kNotSupported;
}

// Control values and names.
std::int32_t CProcessGroupInterface::IncrementControlValue(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {
  // Does not go through SetControlValue, so a class that stores values has to supply both.
  return 0;
}
std::int32_t CProcessGroupInterface::Routine82(std::uint32_t, std::int32_t, std::int32_t, std::int32_t* value) {
  Put(value, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetInstanceNameID(std::uint32_t, std::int32_t, std::intptr_t* nameID) {
  // Zero stands for no name, as in CProcess, which treats a zero name ID as not reserved.
  Put(nameID, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlNameID(std::uint32_t, std::int32_t, std::int32_t,
                                                      std::intptr_t* nameID) {
  Put(nameID, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine88(std::uint32_t, std::int32_t, std::int32_t, std::int32_t* value) {
  // Answers 1, where Routine82 and Routine89, with the same parameters, answer 0.
  Put(value, 1);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine89(std::uint32_t, std::int32_t, std::int32_t, std::int32_t* value) {
  Put(value, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlValueText(std::uint32_t, std::int32_t, std::int32_t, std::int32_t,
                                                         char* text, std::int32_t) {
  // Value and maximum are both ignored; the buffer needs room for one byte.
  PutEmptyText(text);
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlHighlight(std::uint32_t, std::int32_t, std::int32_t, std::int16_t* first,
                                                         std::int16_t* second) {
  // Stay 0 after SetControlHighlight too, because that default stores nothing.
  Put(first, 0);
  Put(second, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::SetControlHighlight(std::uint32_t, std::int32_t, std::int32_t, std::int16_t,
                                                         std::int16_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::ApplyControlValue(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::IncrementAppliedControlValue(std::uint32_t, std::int32_t, std::int32_t,
                                                                  std::int32_t) {
  return 0;
}
std::int32_t CProcessGroupInterface::GetControlDefaultValue(std::uint32_t, std::int32_t, std::int32_t,
                                                            std::int32_t* value) {
  Put(value, 0);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine156(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                std::int32_t*) {
  // Has a code of its own instead of kNotSupported, and leaves the output unwritten.
  return host_error::kRoutine156;
}
std::int32_t CProcessGroupInterface::Routine59(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int16_t*) {
  return 0;
}
std::int32_t CProcessGroupInterface::Routine122(std::int32_t, std::int32_t value) {
  // Keeps the second argument; the first is ignored.
  m_routine122Value = value;
  return 0;
}
std::int32_t CProcessGroupInterface::Routine123(std::uint32_t, std::int32_t, std::int32_t, SASPRegion*) { return 0; }
std::int32_t CProcessGroupInterface::Routine124(std::uint32_t, std::int32_t, std::int32_t, SASPRegion*) { return 0; }
std::int32_t CProcessGroupInterface::Routine130(std::uint32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine151(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine152(std::uint32_t, std::int32_t, std::int32_t, std::int32_t*) { return 0; }
std::int32_t CProcessGroupInterface::Routine153(std::uint32_t, std::int32_t, std::int32_t*) { return 0; }
std::int32_t CProcessGroupInterface::Routine154(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t CProcessGroupInterface::Routine155(std::uint32_t, std::int32_t, std::int32_t, std::int32_t*) { return 0; }

// Adaptors: each unpacks its record and passes every host argument on in the host's order.
std::int32_t CProcessGroupInterface::GetPageControlIndexSpec(const SProcessSpecifier* process, std::uint32_t surface,
                                                             std::int16_t a, std::int16_t b, std::int16_t c) {
  // The record is read without a null test, so it must be valid. The same goes for the other
  // adaptors that take one.
  return GetPageControlIndex(process->type, process->index, surface, a, b, c);
}
std::int32_t CProcessGroupInterface::GetControlNameOfLengthSpec(const SControlSpecifier* control, char* name,
                                                                std::int32_t maximum, std::uint32_t surface,
                                                                std::int16_t* out) {
  return GetControlNameOfLength(control->type, control->index, control->control, name, maximum, surface, out);
}
std::int32_t CProcessGroupInterface::GetControlValueTextSpec(const SControlSpecifier* control, std::int32_t value,
                                                             char* text, std::int32_t maximum) {
  // The value goes between the record's fields and the text: a record with control 3 and a value
  // of 10 is passed on as type, index, 3, 10, text, maximum.
  return GetControlValueText(control->type, control->index, control->control, value, text, maximum);
}
std::int32_t CProcessGroupInterface::Routine96Spec(const SParamSpecifier* param, std::int16_t* out) {
  // All three values are passed on, so the record must have each of them filled. The target takes
  // them as equal 16-bit parameters, so the compiler would not notice a swap.
  return Routine96(param->type, param->index, param->values[0], param->values[1], param->values[2], out);
}
std::int32_t CProcessGroupInterface::Routine97Spec(const SParamSpecifier* param, std::int16_t d, std::uint8_t* text) {
  // The fourth number is not part of the record and follows its three values.
  return Routine97(param->type, param->index, param->values[0], param->values[1], param->values[2], d, text);
}
// Each stem travels as (format, channels); the operation takes (channels in, channels out,
// format in, format out).
std::int32_t CProcessGroupInterface::GetStemPlugInSpecSpec(SFicPlugInSpec* spec, std::int32_t kind,
                                                           const SStemSpecifier* input, const SStemSpecifier* output) {
  // With input {1, 2} and output {3, 4} the operation receives 2, 4, 1, 3. All four are 32-bit
  // integers, so a swapped pair would still compile.
  return GetStemPlugInSpec(spec, kind, input->second, output->second, input->first, output->first);
}
std::int32_t CProcessGroupInterface::SetComponentCallbackForm(HostComponentCallback callback) {
  // The inner result is dropped, and this form returns 0 in any case.
  SetComponentCallback(callback);
  return 0;
}
std::int32_t CProcessGroupInterface::Routine73Value(std::uint32_t type, std::int32_t index, std::int32_t control,
                                                    SFicTDMAutoElem*** elements, std::intptr_t* value) {
  *value = Routine73(type, index, control, elements);
  // Reports just that the call was made. The routine's own result went through value, which is
  // written without a null test and must be valid.
  return 0;
}
std::int32_t CProcessGroupInterface::Routine74Value(std::uint32_t type, std::int32_t index, std::int32_t control,
                                                    void** data, std::intptr_t* value) {
  *value = Routine74(type, index, control, data);
  return 0;
}
std::int32_t CProcessGroupInterface::SetGroupContext(std::intptr_t context) {
  // Kept as a plain integer; nothing is dereferenced or owned here.
  m_routine38Value = context;
  return 0;
}
