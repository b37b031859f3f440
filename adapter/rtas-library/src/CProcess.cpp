/*
 * Provides the base behaviour of one plug-in instance: default answers to the host's questions,
 * control messages, an optional view and page-table lookups. Initialize allocates the control
 * arrays, then sets up names and listeners; Uninitialize takes them down again. Idle drains host
 * messages, whose task values are checked against the set of live processes before they are
 * followed. GetNumPages and GetPageControlIndex share FindPageEntry's search of the table that
 * belongs to the process type.
 */
#include "CProcess.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <string>

#include "CDAEError.h"
#include "CProcessControlArrays.h"
#include "CProcessGroupInterface.h"
#include "CProcessType.h"
#include "CProcessView.h"
#include "ErrorChecks.h"
#include "GroupSingleton.h"
#include "HostEngine.h"
#include "HostMessageServer.h"
#include "LibraryUtilities.h"
#include "win/clock.h"

namespace {

// Processes alive in this copy of the library: a host token names a process by pointer,
// and one whose process is gone must not be followed.
std::set<const CProcess*>& LiveProcesses() {
  // No lock guards this set, so creating, destroying and message handling of processes must stay
  // on one thread.
  static std::set<const CProcess*> processes;
  return processes;
}

// Builds the value low byte first, so it needs no alignment: bytes 78 56 34 12 give 0x12345678.
std::uint32_t Read32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::int16_t Read16(const std::uint8_t* at) { return static_cast<std::int16_t>(at[0] | (at[1] << 8)); }

}  // namespace

// One page-table entry: key, total, item count, then the items.
struct CProcess::PageEntry {
  // A key of 0 ends the table, so no entry can use it.
  std::int16_t key;
  std::int16_t total;
  // Number of values that follow; a negative count is stepped over as none.
  std::int16_t items;
  // Points into the type's table, which must outlive the entry.
  const std::int16_t* item;
};

CProcess::CProcess() {
  // An engine loaded after the group was made is bound here, on the main thread, never later
  // from the render path.
  BindHostEngine();
  CProcessGroupInterface* group = GetProcessGroup();
  m_sampleRate = group ? group->GetSampleRate() : 44100;
  m_timeCodeFormat = group ? group->GetTimeCodeFormat() : 5;
  m_timeCodeOffset = group ? group->GetTimeCodeOffset() : 0;
  LiveProcesses().insert(this);
}

CProcess::~CProcess() { LiveProcesses().erase(this); }

void CProcess::Initialize() {
  if (!GetMessageObject()) return;
  std::int16_t count = 0;
  GetNumControls(&count);
  try {
    // Controls are numbered from 1 and entry 0 holds none, hence the extra one: 3 controls need 4
    // entries. A negative count is treated as no controls.
    m_arrays = std::make_unique<ControlArrays>(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)) + 1);
  } catch (const std::bad_alloc&) {
    throw CDAEError(host_error::kNullObject);
  }
  ThrowIfError(ReserveInstanceName(0));
  ThrowIfError(ReserveControlNames());
  ThrowIfError(CreateControlListeners());
}

std::int32_t CProcess::Uninitialize() {
  if (GetMessageObject()) {
    // Undone in the reverse order of Initialize, with the arrays last, because the task values the
    // host sends back point into them.
    DeleteControlListeners();
    FreeControlNames();
    FreeInstanceName();
  }
  FreeControlArrays();
  m_view.reset();
  return 0;
}

void CProcess::FreeControlArrays() { m_arrays.reset(); }

CProcess* CProcess::SetProcessType(CProcessType* type) {
  m_type = type;
  return this;
}

std::int32_t CProcess::Idle(EventRecord*) {
  std::int32_t result = ProcessHostMessages();
  if (CProcessGroupInterface* group = GetProcessGroup()) group->YieldHostCalls();
  return result;
}

// Takes queued messages until about 2 ms have passed, so a long queue is spread over several idle
// calls. Each token is read, dispatched by type and class, and handed back.
std::int32_t CProcess::ProcessHostMessages() {
  std::intptr_t object = GetMessageObject();
  if (!object) return 0;
  const win::DWORD deadline = win::GetTickCount() + 2;
  // The signed difference stays right when the tick counter wraps: a deadline of 1 seen at tick
  // 0xFFFFFFFF leaves 2.
  while (static_cast<std::int32_t>(deadline - win::GetTickCount()) > 0) {
    std::intptr_t token = 0;
    std::intptr_t taskValue = 0;
    std::intptr_t spare = 0;
    FicSDSGetTokenAndTaskVal(object, &token, &taskValue, &spare);
    if (!token) break;
    const auto* record = reinterpret_cast<const std::uint8_t*>(token);
    // Going through uint16 keeps lengths above 32767 positive; sign extension would turn 40000
    // into a huge size.
    const std::size_t length = static_cast<std::uint16_t>(Read16(record + 36));
    const std::uint32_t type = Read32(record + 4);
    const std::uint32_t messageClass = Read32(record + 8);
    const auto* target = reinterpret_cast<const TaskValue*>(taskValue);
    // A query carries no value: only a current value must be long enough to hold one.
    bool value = messageClass == FourCC("CAVL") &&
                 (type == FourCC("GETV") || (type == FourCC("CURV") && length >= kValueMessageLength));
    // The last field read is the 16-bit one at offset 54, which needs a record of 56 bytes.
    bool highlight = type == FourCC("SETV") && messageClass == FourCC("CHIL") && length >= 56;
    if (value || highlight) {
      // A message for a control that is gone is dropped; the token still goes back.
      if (IsLiveTaskValue(target)) {
        CProcess* process = target->process;
        std::int32_t control = target->control;
        // CURV brings a new value in, and GETV is answered by sending a CURV with the current one.
        if (type == FourCC("CURV")) {
          process->ControlValueChanged(control, static_cast<std::int32_t>(Read32(record + kMessageValueOffset)));
        } else if (type == FourCC("GETV")) {
          std::int32_t current = 0;
          process->GetControlValue(control, &current);
          process->SendControlMessage(control, FourCC("CURV"), FourCC("CAVL"), current);
        } else {
          // The data starts at offset 42 and is at least 14 bytes long, because shorter records
          // were turned away above.
          process->ReceiveHighlightMessage(control, Read16(record + 38), Read16(record + 54), Read16(record + 40),
                                           record + 42, length - 42);
        }
      }
    } else {
      // Control messages too short for their kind also come here, not just unknown kinds.
      HandleOtherMessage(record);
    }
    FicSDSDoneWithToken(token);
  }
  // Runs even when the queue was empty, but not without a message object.
  FicPersonalityDoIdle();
  return 0;
}

// Tells whether a task value from the host still belongs to a living process. The pointer may be
// stale, so it is read only after its address has matched an entry.
bool CProcess::IsLiveTaskValue(const TaskValue* taskValue) {
  if (!taskValue) return false;
  for (const CProcess* process : LiveProcesses()) {
    const ControlArrays* arrays = process->m_arrays.get();
    if (!arrays || arrays->count < 2) continue;
    const TaskValue* first = &arrays->taskValues[1];
    const TaskValue* end = &arrays->taskValues[0] + arrays->count;
    // Compared as addresses: only a pointer to one of this process's own entries counts.
    auto address = reinterpret_cast<std::uintptr_t>(taskValue);
    // The remainder test refuses pointers into the middle of an entry: with 16-byte entries
    // starting at 1000, 1016 passes and 1020 does not.
    if (address >= reinterpret_cast<std::uintptr_t>(first) && address < reinterpret_cast<std::uintptr_t>(end) &&
        (address - reinterpret_cast<std::uintptr_t>(first)) % sizeof(TaskValue) == 0) {
      return taskValue->process == process && process->HasControlEntry(taskValue->control);
    }
  }
  return false;
}

// Views.
std::int32_t CProcess::DrawView(Rect* rect) {
  if (m_view) m_view->Draw(rect);
  return 0;
}

std::int32_t CProcess::ViewMouseDown(EventRecord* event) {
  if (m_view) m_view->MouseDown(event);
  return 0;
}

std::int32_t CProcess::ViewKeyDown(EventRecord* event, std::uint8_t* handled) {
  if (m_view) {
    m_view->KeyDown(event, handled);
  } else if (handled) {
    *handled = 0;
  }
  return 0;
}

std::int32_t CProcess::GetViewRect(Rect* rect) {
  if (m_view && rect) {
    // Without a view or its rectangle, the caller's values stay as they were.
    if (const Rect* own = m_view->GetRect()) *rect = *own;
  }
  return 0;
}

std::int32_t CProcess::SetViewPort(OpaqueGrafPtr* port) {
  if (m_view) m_view->SetPort(port);
  return 0;
}

std::int32_t CProcess::Routine8() {
  if (m_view) m_view->NotificationB();
  return 0;
}

std::int32_t CProcess::Routine9() {
  if (m_view) m_view->NotificationA();
  return 0;
}

// Takes ownership: the previous view is deleted, and null leaves the process without one.
void CProcess::SetView(CProcessView* view) { m_view.reset(view); }

std::int32_t CProcess::HitTestView(Point, std::int32_t* control) {
  if (control) *control = 0;
  return 0;
}

// Stored values.
std::int32_t CProcess::SetSampleRate(std::int32_t rate) {
  m_sampleRate = rate;
  return 0;
}

std::int32_t CProcess::SetTimeCodeInfo(const SFicTimeCodeInfo* info) {
  if (info) {
    m_timeCodeFormat = info->format;
    m_timeCodeOffset = info->offset;
  }
  return 0;
}

CProcess* CProcess::SetTypeIndex(std::int16_t index) {
  m_typeIndex = index;
  return this;
}

CProcess* CProcess::SetProcessIndex(std::int16_t index) {
  m_processIndex = index;
  return this;
}

CProcess* CProcess::SetProcessFlags(std::int32_t flags) {
  m_flags = flags;
  return this;
}

CProcess* CProcess::SetProcessAttributes(std::int32_t attributes) {
  m_attributes = attributes;
  return this;
}

CProcess* CProcess::SetSpareFlag(std::uint8_t flag) {
  m_spareFlag = flag;
  return this;
}

std::int32_t CProcess::Routine23(std::int16_t value) {
  if (!AllowsRoutine23()) return -7152;
  m_routine23Value = value;
  return 0;
}

std::int32_t CProcess::Routine24(std::int16_t value) {
  if (!AllowsRoutine24()) return -7153;
  m_routine24Value = value;
  return 0;
}

std::int32_t CProcess::Routine122(std::int32_t, std::int32_t value) {
  m_routine122Value = value;
  return 0;
}

std::int32_t CProcess::Routine130(std::int32_t value) {
  m_routine130Value = value;
  return 0;
}

std::int32_t CProcess::GetPlugInSpecCopy(SFicPlugInSpec* spec) {
  if (spec) *spec = m_plugInSpec;
  return 0;
}

std::int32_t CProcess::SetPlugInSpec(const SFicPlugInSpec* spec) {
  if (spec) m_plugInSpec = *spec;
  return 0;
}

// Connections, bypass, meters, delay: answers of a process that has none of them.
std::int32_t CProcess::IsInputConnected(std::int32_t, std::uint8_t* flag) {
  if (flag) *flag = 1;
  return 0;
}

std::int32_t CProcess::IsOutputEnabled(std::int32_t, std::uint8_t* flag) {
  if (flag) *flag = 0;
  return 0;
}

std::int32_t CProcess::IsOutputConnected(std::int32_t, std::uint8_t* flag) {
  if (flag) *flag = 0;
  return 0;
}

std::int32_t CProcess::GetBypassed(std::int32_t, std::uint8_t* flag) {
  if (flag) *flag = 0;
  return 0;
}

std::int32_t CProcess::Routine52(std::int32_t, std::uint8_t* flag) {
  if (flag) *flag = 0;
  return 0;
}

std::int32_t CProcess::GetMasterBypassControl(std::int32_t* control) {
  if (control) *control = 0;
  return 0;
}

std::int32_t CProcess::Routine135(std::uint32_t mask, std::uint32_t* control) {
  // Cleared first, so a missing type or a mask without a common bit yields control 0.
  if (control) *control = 0;
  if (!m_type) return 0;
  std::uint32_t typeMask = 0;
  std::int32_t result = m_type->TypeOp134(0, &typeMask);
  // A type mask of 6 and a request for 4 share bit 2, so the master bypass control is reported.
  if ((typeMask & mask) != 0 && control) {
    std::int32_t bypass = 0;
    GetMasterBypassControl(&bypass);
    *control = static_cast<std::uint32_t>(bypass);
  }
  return result;
}

std::int32_t CProcess::GetNumMeters(std::int32_t* count) {
  if (count) *count = 0;
  return 0;
}

std::int32_t CProcess::GetMeterValues(std::int32_t, std::int32_t* values) {
  if (values) *values = 0;
  return 0;
}

std::int32_t CProcess::GetMeterOrientation(std::int32_t, EMeterOrientation* orientation) {
  if (orientation) *orientation = 0;
  return 0;
}

std::int32_t CProcess::GetNumMetersOfType(EMeterType, std::int32_t* count) {
  if (count) *count = 0;
  return 0;
}

std::int32_t CProcess::GetMeterOfType(EMeterType, std::int32_t, std::int32_t* meter) {
  if (meter) *meter = 0;
  return 0;
}

std::int32_t CProcess::HasMeterClipped(std::uint8_t* clipped) {
  if (clipped) *clipped = 0;
  return 0;
}

std::int32_t CProcess::GetDelaySamples(std::int16_t* delay) {
  if (delay) *delay = 0;
  return 0;
}

std::int32_t CProcess::GetDelaySamplesLong(std::int32_t* delay) {
  std::int16_t shortDelay = 0;
  // Asks the 16-bit version, so the figure here is limited to the int16 range.
  GetDelaySamples(&shortDelay);
  if (delay) *delay = shortDelay;
  return 0;
}

std::int32_t CProcess::Routine101() { return host_error::kNotSupported; }
std::int32_t CProcess::Routine156(std::int32_t, std::int32_t, std::int32_t, std::int32_t*) {
  return host_error::kRoutine156;
}
std::int32_t CProcess::GetCustomString(std::int32_t, std::uint8_t*) { return host_error::kNotSupported; }
std::int32_t CProcess::GetNumAuxOutputStems(std::int32_t*) { return host_error::kNotSupported; }
std::int32_t CProcess::GetAuxOutputStemInfo(std::int32_t, SFicPlugInStemInfo*) { return host_error::kNotSupported; }

std::int32_t CProcess::Routine141(SFicPlugInSpec*, std::int32_t, std::int32_t* out) {
  if (out) *out = 0;
  return 0;
}

std::int32_t CProcess::Routine142(SFicPlugInSpec*, std::int32_t, std::int32_t* out) {
  if (out) *out = 0;
  return 0;
}

std::int32_t CProcess::GetControlHighlight(std::int32_t, std::int16_t* first, std::int16_t* second) {
  if (first) *first = 0;
  if (second) *second = 0;
  return 0;
}

// Chunks: a process without any.
std::int32_t CProcess::GetNumChunks(std::int32_t* count) {
  if (count) *count = 0;
  return 0;
}

std::int32_t CProcess::GetChunkID(std::int32_t, std::uint32_t* chunkID) {
  if (chunkID) *chunkID = FourCC("    ");
  return host_error::kNoChunk;
}

std::int32_t CProcess::GetChunkName(std::uint32_t, std::uint8_t* name) {
  // A zero first byte is an empty name both as a length-prefixed and as a zero-ended string.
  if (name) name[0] = 0;
  return host_error::kNoChunk;
}

std::int32_t CProcess::GetChunkSize(std::uint32_t, std::int32_t* size) {
  if (size) *size = 0;
  return host_error::kNoChunk;
}

std::int32_t CProcess::GetChunk(std::uint32_t, SFicPlugInChunk*) { return host_error::kNoChunk; }
std::int32_t CProcess::SetChunk(std::uint32_t, SFicPlugInChunk*) { return host_error::kNoChunk; }

std::int32_t CProcess::CompareChunk(SFicPlugInChunk*, std::uint8_t* equal) {
  if (equal) *equal = 0;
  return 0;
}

std::int32_t CProcess::GetBaseName(std::uint8_t* name) {
  if (name) CStrToStr255("Plug-Ins/Undefined BaseName", name);
  return 0;
}

// Page tables.
const std::int16_t* CProcess::GetPageTable(std::uint32_t surface) {
  return m_type ? m_type->GetPageTable(surface) : nullptr;
}

// Walks the table to the entry with this key. Key -1 takes the first entry, and an unmatched key
// falls back to the first entry of key 1. On failure *found is left alone.
bool CProcess::FindPageEntry(std::uint32_t surface, std::int16_t key, PageEntry* found) {
  const std::int16_t* table = GetPageTable(surface);
  if (!table) return false;
  bool haveKeyOne = false;
  PageEntry keyOne{};
  // Each step skips three header values and the items: an entry 8, 3, 2, 5, 6 puts the next key 5
  // places on. Treating a negative count as 0 keeps the walk moving forward.
  for (const std::int16_t* at = table; at[0] != 0; at += 3 + std::max<std::int16_t>(at[2], 0)) {
    PageEntry entry{at[0], at[1], at[2], at + 3};
    if (key == -1 || entry.key == key) {
      *found = entry;
      return true;
    }
    if (entry.key == 1 && !haveKeyOne) {
      keyOne = entry;
      haveKeyOne = true;
    }
  }
  if (haveKeyOne) *found = keyOne;
  return haveKeyOne;
}

std::int32_t CProcess::GetNumPages(std::uint32_t surface, std::int16_t key) {
  PageEntry entry{};
  if (!FindPageEntry(surface, key, &entry)) return -1;
  if (key == -1) return entry.total;
  // A key below the entry's key, or a zero or negative key, lays out nothing.
  auto per = static_cast<std::int16_t>(entry.key != 0 ? key / entry.key : 0);
  // After an exact match per is 1; after the fallback to key 1 it is the requested key itself.
  if (per <= 0) return -1;
  // Rounds up: a total of 10 shown 4 at a time needs (10 + 3) / 4 = 3 pages.
  return static_cast<std::int16_t>((entry.total + per - 1) / per);
}

// Returns the item at a slot of a page, 0 when that slot is empty, and -1 when the table has no
// layout for the key.
std::int32_t CProcess::GetPageControlIndex(std::uint32_t surface, std::int16_t key, std::int16_t page,
                                           std::int16_t slot) {
  PageEntry entry{};
  if (!FindPageEntry(surface, key, &entry)) return -1;
  std::int32_t position = -1;
  if (key == -1) {
    // The entry's pages lie one after another: with key 8, page 1 and slot 3 give position 11.
    if (page < entry.total && slot < entry.key) position = static_cast<std::int16_t>(page * entry.key + slot);
  } else {
    auto groups = static_cast<std::int16_t>(entry.key != 0 ? key / entry.key : 0);
    if (groups <= 0) return -1;
    // Counts what is left for this page, so the last page can be short. With total 10, entry key 1
    // and key 4, page 2 has 2 left: slot 1 reads position 9, while slot 2 is empty.
    auto remaining = static_cast<std::int16_t>(entry.total - page * groups);
    std::int16_t visible = std::min(groups, remaining);
    if (remaining > 0 && slot < visible * entry.key) {
      position = static_cast<std::int16_t>(page * groups * entry.key + slot);
    }
  }
  // Only items the entry holds are read.
  if (position < 0 || position >= entry.items || page < 0 || slot < 0) return 0;
  return entry.item[position];
}

// Looks for the exact key only, so it can answer 0 where FindPageEntry would fall back to key 1.
std::int32_t CProcess::HasPageLayout(std::uint32_t surface, std::int16_t key) {
  const std::int16_t* table = GetPageTable(surface);
  if (!table) return 0;
  // Key -1 fits whatever table exists, even one with no entries.
  if (key == -1) return 1;
  for (const std::int16_t* at = table; at[0] != 0; at += 3 + std::max<std::int16_t>(at[2], 0)) {
    if (at[0] == key) return 1;
  }
  return 0;
}

std::uint32_t CProcess::GetProcessConfigValue(CProcess* process) {
  CProcessGroupInterface* group = GetProcessGroup();
  if (!group || !process) throw CDAEError(host_error::kGroupNotCreated);
  SFicPlugInSpec spec{};
  ThrowIfError(group->GetTypeIDs(process->GetTypeIndex(), &spec.manufacturerID, &spec.productID, &spec.typeID));
  // Stays 0 for a process without a type, which skips the counterpart lookup.
  std::int32_t kind = 0;
  if (CProcessType* type = process->GetProcessType()) type->GetTypeKind(&kind);
  if (kind == 3) {
    // Works on a copy, so a call that ends in kNotHandled cannot disturb the IDs already found.
    SFicPlugInSpec counterpart = spec;
    std::int32_t result = group->GetPlugInSpec(&counterpart, -3, 0);
    if (result == 0) {
      spec = counterpart;
    } else if (result != host_error::kNotHandled) {
      throw CDAEError(result);
    }
  }
  return spec.typeID;
}
