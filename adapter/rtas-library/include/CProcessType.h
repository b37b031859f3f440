#pragma once
// One kind of plug-in the library offers the host. A type owns the processes the host
// creates of it, numbers them, and routes each per-instance request to the process with the
// host's 1-based index; a few requests it answers itself, and broadcasts reach every process.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "host_abi.h"

class CProcess;
class CProcessGroupInterface;

class CProcessType {
 public:
  CProcessType();
  virtual ~CProcessType();
  CProcessType(const CProcessType&) = delete;
  CProcessType& operator=(const CProcessType&) = delete;

  // The process with that index; null for an index of 0 or less or one no process has.
  CProcess* FindProcessByIndex(std::int32_t index) const;
  // Takes the process out of the list (when it is there), uninitialises and deletes it.
  void RemoveProcess(CProcess* process);
  // The channel counts; a non-zero status is thrown as CDAEError.
  std::int16_t GetNumInputChannelsOrThrow();
  std::int16_t GetNumOutputChannelsOrThrow();

  virtual std::int32_t Initialize() { return 0; }
  // Uninitialises and deletes every process in list order and drops the list.
  virtual std::int32_t ReleaseProcesses();
  virtual std::int32_t SetGroup(CProcessGroupInterface* group);
  virtual std::int32_t GetNumProcesses();
  virtual std::int32_t SetTypeIndex(std::int16_t index);

#define PI_TYPE_FORWARD(name, processOp, params, args, missing) \
  virtual std::int32_t name(std::int32_t index PI_TYPE_FORWARD_PARAMS params);
#define PI_TYPE_FORWARD_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#include "process_forwarders.def"
#undef PI_TYPE_FORWARD_PARAMS
#undef PI_TYPE_FORWARD

  // 73, 74: the process's value (a pointer in the host's model); 0 when no process has the index.
  virtual std::intptr_t GetTDMAutoElements(std::int32_t index, std::int32_t control, SFicTDMAutoElem*** elements);
  virtual std::intptr_t GetTDMAutoData(std::int32_t index, std::int32_t control, void** data);
  virtual std::int32_t ProcessEvent(std::int32_t index, EventRecord* event);  // 15
  virtual std::int32_t GetTypeValue25(std::int32_t* value);                   // 25
  // Length-prefixed, at most `maximum` characters.
  virtual std::int32_t GetTypeName(std::int32_t maximum, std::uint8_t* name);  // 5
  virtual std::int32_t SetSampleRate(std::int32_t rate);                       // 7
  virtual std::int32_t BroadcastValue125(std::int32_t value);                  // 125
  virtual std::int32_t SetTimeCodeInfo(SFicTimeCodeInfo* info);                // 111
  virtual std::int32_t GetTypeID(std::uint32_t* id);
  virtual std::int32_t GetStemFormats(SFicPlugInStemFormats* formats);                                      // 137
  virtual std::int32_t GetNumInputChannels(std::int32_t index, std::int16_t* count) = 0;                    // 10
  virtual std::int32_t GetNumOutputChannels(std::int32_t index, std::int16_t* count) = 0;                   // 17
  virtual std::int32_t BroadcastStart() { return 0; }                                                       // 16
  virtual std::int32_t BroadcastStop() { return 0; }                                                        // 18
  virtual std::int32_t NewProcess(std::int32_t* newIndex);                                                  // 19
  virtual std::int32_t DeleteProcess(std::int32_t index);                                                   // 20
  virtual std::int32_t GetTypeValue79(std::int16_t* value);                                                 // 79
  virtual std::int32_t GetProcessInfoFirst(std::int32_t index, std::int32_t* flags);                        // 36
  virtual std::int32_t GetProcessInfoSecond(std::int32_t index, std::int32_t* attributes);                  // 36
  virtual std::int32_t TypeOp166(std::int32_t unused, std::uint8_t* text, std::int32_t* size);              // 166
  virtual std::int32_t TypeOp167(std::int32_t unused, std::int32_t* size);                                  // 167
  virtual std::int32_t TypeOp134(std::int32_t unused, std::uint32_t* mask);                                 // 134
  virtual std::int32_t TypeOp133(std::int32_t index, std::uint32_t a, std::uint32_t b, std::int32_t* out);  // 133
  virtual std::int32_t BroadcastFlag69(std::uint8_t flag);                                                  // 69
  virtual std::int32_t BroadcastFlag72(std::uint8_t flag);                                                  // 72
  virtual std::int32_t GetTypeIndex(std::int16_t* index);
  virtual std::int32_t GetTypeKind(std::int32_t* kind);  // 92
  virtual std::int32_t GetGestalt(std::int32_t selector, std::int32_t* answer);
  virtual std::int32_t TypeOp59(std::int32_t index, std::int32_t a, std::int32_t b, std::int16_t* out);  // 59
  virtual std::int32_t BroadcastPair122(std::int32_t first, std::int32_t second);                        // 122
  virtual void PreloadPageTables();
  // Builds the page table for a control-surface code; none at this level.
  virtual std::int16_t* CreatePageTable(std::uint32_t kind);
  // The cached table for the code, made on a miss in the place of the least recently used.
  virtual std::int16_t* GetPageTable(std::uint32_t kind);
  // The type id as a length-prefixed text of four characters.
  virtual std::int32_t GetTypeIDText(std::uint8_t* text);
  virtual std::int32_t CreateProcessInstance(std::int32_t* newIndex);
  // Kind-3 types read the group context (selector 38) through this when they set up a
  // process; the group hands it over when it adds the type.
  virtual void SetGroupValueReference(const std::intptr_t*) {}

  CProcessGroupInterface* GetGroup() const { return m_group; }
  // The type's processes in creation order; null after ReleaseProcesses.
  const std::vector<CProcess*>* GetProcesses() const { return m_processes.get(); }
  std::int32_t GetSampleRate() const { return m_sampleRate; }
  std::int32_t GetPairValue() const { return m_pairValue; }
  std::int32_t GetSettingValue() const { return m_settingValue; }

 protected:
  void SetKind(std::int32_t kind) { m_kind = kind; }
  // The list the derived type creates processes into; null after ReleaseProcesses.
  std::vector<CProcess*>* GetProcessList() { return m_processes.get(); }

 private:
  static constexpr int kPageTables = 10;

  std::int32_t m_kind = 0;
  CProcessGroupInterface* m_group = nullptr;
  std::int16_t m_typeIndex = -1;
  std::int32_t m_sampleRate;
  std::int32_t m_pairValue = 0;
  std::int32_t m_settingValue = 0;
  std::int32_t m_timeCodeFormat;
  std::int32_t m_timeCodeOffset;
  std::unique_ptr<std::vector<CProcess*>> m_processes;
  std::int16_t* m_pageTables[kPageTables] = {};
  std::uint32_t m_pageKinds[kPageTables];
  // Use order of the cache entries: a counter, so that entries used in one millisecond
  // still age apart; 0 marks an entry never filled.
  std::uint64_t m_pageUses[kPageTables] = {};
  std::uint64_t m_pageUseCounter = 0;
};
