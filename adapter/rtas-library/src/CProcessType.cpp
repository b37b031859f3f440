/*
 * Holds the list of CProcess objects of one process type and answers calls addressed to the type.
 * A call with a process index is looked up in the list and passed to that process; a broadcast
 * goes to the whole list, in several cases after its setting has been stored. RemoveProcess and
 * ReleaseProcesses take processes down, the second dropping the list itself, so the other methods
 * treat a null list as empty. Page tables are made on demand and kept in a fixed-size cache that
 * replaces the least recently used entry.
 */
#include "CProcessType.h"

#include <algorithm>
#include <cstring>

#include "CDAEError.h"
#include "CProcess.h"
#include "CProcessGroupInterface.h"
#include "ErrorChecks.h"
#include "GroupSingleton.h"
#include "LibraryHostState.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::uint32_t kPreloadedPageTables[] = {FourCC("PgTL"), FourCC("MkTL"), FourCC("PcTL"), FourCC("FrTL"),
                                                  FourCC("HgTL"), FourCC("DgEQ"), FourCC("DgCP"), FourCC("DgGT"),
                                                  FourCC("BkCS"), FourCC("BkSF")};

}  // namespace

// Without a process group the type starts at 44100, time code format 5 and offset 0. GetPageTable
// tells an empty entry by its use stamp of 0, not by the kind filled in here.
CProcessType::CProcessType() : m_processes(std::make_unique<std::vector<CProcess*>>()) {
  CProcessGroupInterface* group = GetProcessGroup();
  m_sampleRate = group ? group->GetSampleRate() : 44100;
  m_timeCodeFormat = group ? group->GetTimeCodeFormat() : 5;
  m_timeCodeOffset = group ? group->GetTimeCodeOffset() : 0;
  std::fill(std::begin(m_pageKinds), std::end(m_pageKinds), FourCC("----"));
}

CProcessType::~CProcessType() {
  for (std::int16_t* table : m_pageTables) delete[] table;
}

// Matches the index each process reports, not its place in the list, so erasing one process leaves
// the indexes of the others valid. Zero and negative indexes match nothing.
CProcess* CProcessType::FindProcessByIndex(std::int32_t index) const {
  if (index <= 0 || !m_processes) return nullptr;
  for (CProcess* process : *m_processes) {
    if (process->GetProcessIndex() == index) return process;
  }
  return nullptr;
}

// The process leaves the list before it is taken down, so a lookup made during Uninitialize or
// Destroy no longer finds it. A process that was not in the list is taken down all the same; null
// does nothing.
void CProcessType::RemoveProcess(CProcess* process) {
  if (m_processes) {
    auto found = std::find(m_processes->begin(), m_processes->end(), process);
    if (found != m_processes->end()) m_processes->erase(found);
  }
  if (!process) return;
  process->Uninitialize();
  process->Destroy();
}

// Turns the status into an exception. The count starts at 0, so a call that succeeds without
// writing still gives a defined result.
std::int16_t CProcessType::GetNumInputChannelsOrThrow() {
  std::int16_t count = 0;
  ThrowIfError(GetNumInputChannels(-1, &count));
  return count;
}

std::int16_t CProcessType::GetNumOutputChannelsOrThrow() {
  std::int16_t count = 0;
  ThrowIfError(GetNumOutputChannels(-1, &count));
  return count;
}

// Once the list is reset, GetNumProcesses gives 0, lookups find nothing and a second call returns
// at once.
std::int32_t CProcessType::ReleaseProcesses() {
  if (!m_processes) return 0;
  for (CProcess* process : *m_processes) {
    process->Uninitialize();
    process->Destroy();
  }
  m_processes.reset();
  return 0;
}

std::int32_t CProcessType::SetGroup(CProcessGroupInterface* group) {
  m_group = group;
  return 0;
}

std::int32_t CProcessType::GetNumProcesses() {
  return m_processes ? static_cast<std::int32_t>(m_processes->size()) : 0;
}

std::int32_t CProcessType::SetTypeIndex(std::int16_t index) {
  m_typeIndex = index;
  if (m_processes) {
    for (CProcess* process : *m_processes) process->SetTypeIndex(index);
  }
  return 0;
}

// Each entry of process_forwarders.def becomes one method that finds the process by index and
// calls processOp on it. The params and args come in their own parentheses, and missing is
// evaluated only when no process has that index.
#define PI_TYPE_FORWARD(name, processOp, params, args, missing)                       \
  std::int32_t CProcessType::name(std::int32_t index PI_TYPE_FORWARD_PARAMS params) { \
    CProcess* process = FindProcessByIndex(index);                                    \
    return process ? process->processOp args : (missing);                             \
  }
// Strips the parentheses from params and puts a comma after index only if something follows: (int
// a) gives index, int a, while () gives just index.
#define PI_TYPE_FORWARD_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#include "process_forwarders.def"
#undef PI_TYPE_FORWARD_PARAMS
#undef PI_TYPE_FORWARD

// Written out because the forwarding macro returns std::int32_t and this result is pointer-sized.
// An unknown index gives 0 and leaves elements untouched.
std::intptr_t CProcessType::GetTDMAutoElements(std::int32_t index, std::int32_t control, SFicTDMAutoElem*** elements) {
  CProcess* process = FindProcessByIndex(index);
  return process ? process->Routine73(control, elements) : 0;
}

std::intptr_t CProcessType::GetTDMAutoData(std::int32_t index, std::int32_t control, void** data) {
  CProcess* process = FindProcessByIndex(index);
  return process ? process->Routine74(control, data) : 0;
}

std::int32_t CProcessType::ProcessEvent(std::int32_t, EventRecord*) { return 0; }

std::int32_t CProcessType::GetTypeValue25(std::int32_t* value) {
  if (value) *value = 0;
  return 0;
}

std::int32_t CProcessType::GetTypeName(std::int32_t maximum, std::uint8_t* name) {
  if (!name) return 0;
  char fitted[256];
  FitTextToLength(fitted, "Unnamed", ClampTextLength(maximum));
  CStrToStr255(fitted, name);
  return 0;
}

namespace {

// Every process hears a broadcast, also after one has failed; the first failure is the answer.
template <typename Call>
std::int32_t Broadcast(std::vector<CProcess*>* processes, Call call) {
  std::int32_t first = 0;
  if (!processes) return 0;
  for (CProcess* process : *processes) {
    std::int32_t result = call(process);
    if (first == 0) first = result;
  }
  return first;
}

}  // namespace

// The rate is stored before the processes hear it and stays stored even if one of them fails.
std::int32_t CProcessType::SetSampleRate(std::int32_t rate) {
  m_sampleRate = rate;
  return Broadcast(m_processes.get(), [rate](CProcess* process) { return process->SetSampleRate(rate); });
}

std::int32_t CProcessType::BroadcastValue125(std::int32_t value) {
  m_settingValue = value;
  return Broadcast(m_processes.get(), [value](CProcess* process) { return process->Routine125(value); });
}

// Null keeps the stored format and offset, yet the call still reaches the processes with the null
// pointer.
std::int32_t CProcessType::SetTimeCodeInfo(SFicTimeCodeInfo* info) {
  if (info) {
    m_timeCodeFormat = info->format;
    m_timeCodeOffset = info->offset;
  }
  return Broadcast(m_processes.get(), [info](CProcess* process) { return process->SetTimeCodeInfo(info); });
}

std::int32_t CProcessType::BroadcastFlag69(std::uint8_t flag) {
  return Broadcast(m_processes.get(), [flag](CProcess* process) { return process->Routine69(flag); });
}

std::int32_t CProcessType::BroadcastFlag72(std::uint8_t flag) {
  return Broadcast(m_processes.get(), [flag](CProcess* process) { return process->Routine72(flag); });
}

std::int32_t CProcessType::BroadcastPair122(std::int32_t first, std::int32_t second) {
  m_pairValue = second;
  return Broadcast(m_processes.get(),
                   [first, second](CProcess* process) { return process->Routine122(first, second); });
}

std::int32_t CProcessType::GetTypeID(std::uint32_t* id) {
  if (id) *id = FourCC("swCl");
  return 0;
}

std::int32_t CProcessType::GetStemFormats(SFicPlugInStemFormats* formats) {
  if (formats) *formats = SFicPlugInStemFormats{-100, -100, -100};
  std::int32_t answer = 0;
  GetGestalt(29, &answer);
  return answer != 0 ? host_error::kNoStemFormats : 0;
}

// Unless the open flag is set, the tables are loaded before the process is created; on later calls
// the kinds still in the cache are only stamped again.
std::int32_t CProcessType::NewProcess(std::int32_t* newIndex) {
  if (!GetWinPlugInOpenFlag()) PreloadPageTables();
  return CreateProcessInstance(newIndex);
}

std::int32_t CProcessType::DeleteProcess(std::int32_t index) {
  CProcess* process = FindProcessByIndex(index);
  if (!process) return host_error::kUnknownProcess;
  RemoveProcess(process);
  return 0;
}

std::int32_t CProcessType::GetTypeValue79(std::int16_t* value) {
  if (value) *value = 0;
  return 0;
}

std::int32_t CProcessType::GetProcessInfoFirst(std::int32_t index, std::int32_t* flags) {
  CProcess* process = FindProcessByIndex(index);
  if (!process) return host_error::kUnknownProcess;
  if (flags) *flags = process->GetProcessFlags();
  return 0;
}

std::int32_t CProcessType::GetProcessInfoSecond(std::int32_t index, std::int32_t* attributes) {
  CProcess* process = FindProcessByIndex(index);
  if (!process) return host_error::kUnknownProcess;
  if (attributes) *attributes = process->GetProcessAttributes();
  return 0;
}

std::int32_t CProcessType::TypeOp166(std::int32_t, std::uint8_t* text, std::int32_t* size) {
  if (!text || !size) return host_error::kNullArgument;
  text[0] = 0;
  *size = 0;
  return 0;
}

std::int32_t CProcessType::TypeOp167(std::int32_t, std::int32_t* size) {
  if (!size) return host_error::kNullArgument;
  *size = 0;
  return 0;
}

std::int32_t CProcessType::TypeOp134(std::int32_t, std::uint32_t* mask) {
  std::int32_t answer = 0;
  std::int32_t result = GetGestalt(21, &answer);
  if (mask) *mask = static_cast<std::uint32_t>(answer);
  return result;
}

std::int32_t CProcessType::TypeOp133(std::int32_t, std::uint32_t, std::uint32_t, std::int32_t* out) {
  if (out) *out = 1;
  return 0;
}

std::int32_t CProcessType::GetTypeIndex(std::int16_t* index) {
  if (index) *index = m_typeIndex;
  return 0;
}

std::int32_t CProcessType::GetTypeKind(std::int32_t* kind) {
  if (kind) *kind = m_kind;
  return 0;
}

std::int32_t CProcessType::GetGestalt(std::int32_t, std::int32_t* answer) {
  if (answer) *answer = 0;
  return 0;
}

std::int32_t CProcessType::TypeOp59(std::int32_t, std::int32_t, std::int32_t, std::int16_t*) { return 0; }

void CProcessType::PreloadPageTables() {
  for (std::uint32_t kind : kPreloadedPageTables) GetPageTable(kind);
}

// The cache takes over the table returned from here and frees it with delete[], so it must come
// from new[].
std::int16_t* CProcessType::CreatePageTable(std::uint32_t) { return nullptr; }

// A hit is restamped and returned; a miss replaces the entry with the lowest stamp. With stamps 3,
// 1, 2 and the counter at 3, a new kind goes into the second entry and gets stamp 4. The caller
// must not free the table, and its pointer is dead once the entry is replaced.
std::int16_t* CProcessType::GetPageTable(std::uint32_t kind) {
  for (int i = 0; i < kPageTables; ++i) {
    if (m_pageUses[i] != 0 && m_pageKinds[i] == kind) {
      m_pageUses[i] = ++m_pageUseCounter;
      return m_pageTables[i];
    }
  }
  // Empty entries first (use 0), then the least recently used; ties go to the first.
  int chosen = 0;
  for (int i = 1; i < kPageTables; ++i) {
    if (m_pageUses[i] < m_pageUses[chosen]) chosen = i;
  }
  delete[] m_pageTables[chosen];
  m_pageTables[chosen] = CreatePageTable(kind);
  m_pageKinds[chosen] = kind;
  // Stamped even when CreatePageTable gave null, so that answer is cached too and the kind is not
  // tried again while the entry lasts.
  m_pageUses[chosen] = ++m_pageUseCounter;
  return m_pageTables[chosen];
}

// Writes a length byte of 4 and then the identifier, highest byte first: 0x41424344 becomes 4,
// 0x41, 0x42, 0x43, 0x44, so text needs five bytes. A failed status makes the text empty; with
// null text only the status is returned.
std::int32_t CProcessType::GetTypeIDText(std::uint8_t* text) {
  std::uint32_t id = 0;
  auto result = static_cast<std::int16_t>(GetTypeID(&id));
  if (!text) return result;
  if (result != 0) {
    text[0] = 0;
    return result;
  }
  text[0] = 4;
  for (int i = 0; i < 4; ++i) text[1 + i] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
  return 0;
}

std::int32_t CProcessType::CreateProcessInstance(std::int32_t*) { return 0; }
