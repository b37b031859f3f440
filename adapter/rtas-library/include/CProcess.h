#pragma once
// One plug-in instance as the host sees it: its controls, its names and listeners on the
// host's message server, its optional view, copies of the group's sample rate and time code,
// a stored plug-in record, and a default answer for every per-instance routine. The host
// reaches it through its type by (type id, 1-based process index); derived processes
// override what they support. Main thread only: nothing here locks.
#include <cstdint>
#include <memory>

#include "ControlList.h"
#include "host_abi.h"

class CProcessType;
class CProcessView;

class CProcess {
 public:
  // What every listener of a control hands back with each message: process and control.
  struct TaskValue {
    CProcess* process;
    std::int32_t control;
  };

  CProcess();
  virtual ~CProcess();
  CProcess(const CProcess&) = delete;
  CProcess& operator=(const CProcess&) = delete;

  // Derived processes create their controls first, then call this. With a message object
  // it sizes the per-control arrays and registers names and listeners; a failure is thrown
  // as CDAEError.
  virtual void Initialize();
  virtual std::int32_t Uninitialize();
  // Ends the process once its type has let go of it.
  virtual void Destroy() { delete this; }
  virtual CProcess* SetProcessType(CProcessType* type);
  virtual std::int32_t Idle(EventRecord* event);  // 3
  virtual std::int32_t ProcessHostMessages();
  virtual std::int32_t DrawView(Rect* rect);                                    // 0
  virtual std::int32_t ViewMouseDown(EventRecord* event);                       // 1
  virtual std::int32_t ViewKeyDown(EventRecord* event, std::uint8_t* handled);  // 2
  virtual std::int32_t GetViewRect(Rect* rect);                                 // 4
  virtual std::int32_t SetViewPort(OpaqueGrafPtr* port);                        // 47
  virtual std::int32_t Routine48(Point) { return 0; }
  virtual std::int32_t SetSampleRate(std::int32_t rate);
  virtual std::int32_t Routine125(std::int32_t) { return 0; }
  virtual std::int32_t SetBypassed(std::int32_t, std::uint8_t) { return 0; }  // 39
  virtual std::int32_t SetTimeCodeInfo(const SFicTimeCodeInfo* info);
  virtual std::int32_t GetTimeCodeFormat() { return m_timeCodeFormat; }
  virtual std::int32_t GetTimeCodeOffset() { return m_timeCodeOffset; }
  virtual CProcess* SetTypeIndex(std::int16_t index);
  virtual std::int16_t GetTypeIndex() { return m_typeIndex; }
  virtual CProcess* SetProcessIndex(std::int16_t index);
  virtual std::int16_t GetProcessIndex() { return m_processIndex; }
  virtual CProcess* SetProcessFlags(std::int32_t flags);
  virtual std::int32_t GetProcessFlags() { return m_flags; }  // 36
  virtual CProcess* SetProcessAttributes(std::int32_t attributes);
  virtual std::int32_t GetProcessAttributes() { return m_attributes; }  // 36
  // Channel counts of the process's main input and output.
  virtual std::int32_t GetInputStemFormat() = 0;
  virtual std::int32_t GetOutputStemFormat() = 0;
  virtual std::int32_t Routine23(std::int16_t value);                                  // -7152 unless allowed
  virtual std::int32_t Routine24(std::int16_t value);                                  // -7153 unless allowed
  virtual std::int32_t IsInputConnected(std::int32_t input, std::uint8_t* flag);       // 27
  virtual std::int32_t IsOutputEnabled(std::int32_t output, std::uint8_t* flag);       // 28
  virtual std::int32_t IsOutputConnected(std::int32_t output, std::uint8_t* flag);     // 29
  virtual std::int32_t ConnectInput(std::int32_t, std::intptr_t) { return 0; }         // 30
  virtual std::int32_t ConnectOutput(std::int32_t, std::intptr_t) { return 0; }        // 31
  virtual std::int32_t DisconnectInput(std::int32_t) { return 0; }                     // 32
  virtual std::int32_t DisconnectOutput(std::int32_t) { return 0; }                    // 33
  virtual std::int32_t GetNumControls(std::int16_t* count);                            // 40
  virtual std::int32_t GetMasterBypassControl(std::int32_t* control);                  // 132
  virtual std::int32_t GetControlFlags(std::int32_t control, std::int16_t* flags);     // 41
  virtual std::int32_t GetControlNumSteps(std::int32_t control, std::int32_t* steps);  // 42
  virtual std::int32_t ControlValueFromText(std::int32_t control, std::int32_t* value, const char* text);
  virtual std::int32_t IsValidControlCharacter(std::int32_t control, char c, std::uint8_t* flag);
  // Length-prefixed text of at most `maximum` characters.
  virtual std::int32_t FormatControlValue(std::int32_t control, std::int32_t value, std::uint8_t* text,
                                          std::int32_t maximum);
  virtual std::int32_t GetControlName(std::int32_t control, char* name);  // 44
  virtual std::int32_t GetControlNameOfLength(std::int32_t control, char* name, std::int32_t maximum,
                                              std::uint32_t surface, std::int16_t* out);  // 131
  virtual std::int32_t GetControlListenerName(std::int32_t control, char* name);
  virtual std::int32_t GetControlValue(std::int32_t control, std::int32_t* value);         // 45
  virtual std::int32_t SetControlValue(std::int32_t control, std::int32_t value);          // 46
  virtual std::int32_t IncrementControlValue(std::int32_t control, std::int32_t step);     // 81
  virtual std::int32_t GetControlDefaultValue(std::int32_t control, std::int32_t* value);  // 109
  virtual std::int32_t SetControlDefaultValue(std::int32_t control, std::int32_t value);
  virtual std::int32_t Routine156(std::int32_t, std::int32_t, std::int32_t, std::int32_t*);  // -7304
  virtual std::int32_t Routine49(std::int32_t, SFicAutoTimeRampData*) { return 0; }
  // 73, 74: a value (a pointer in the host's model), not a status.
  virtual std::intptr_t Routine73(std::int32_t, SFicTDMAutoElem***) { return 0; }
  virtual std::intptr_t Routine74(std::int32_t, void**) { return 0; }
  virtual std::int32_t GetNumPages(std::uint32_t surface, std::int16_t key);  // 120
  virtual std::int32_t GetPageControlIndex(std::uint32_t surface, std::int16_t key, std::int16_t page,
                                           std::int16_t slot);                  // 121
  virtual std::int32_t HasPageLayout(std::uint32_t surface, std::int16_t key);  // 129
  virtual std::int32_t GetBypassed(std::int32_t value, std::uint8_t* flag);     // 51
  virtual std::int32_t Routine50(std::int32_t, std::uint8_t) { return 0; }
  virtual std::int32_t Routine52(std::int32_t value, std::uint8_t* flag);
  virtual std::int32_t Routine135(std::uint32_t mask, std::uint32_t* control);
  virtual std::int32_t GetNumMeters(std::int32_t* count);                         // 53
  virtual std::int32_t GetMeterValues(std::int32_t meter, std::int32_t* values);  // 54
  virtual std::int32_t Routine55(std::int32_t, std::uint8_t*) { return 0; }
  virtual std::int32_t GetMeterOrientation(std::int32_t meter, EMeterOrientation* orientation);    // 146
  virtual std::int32_t GetNumMetersOfType(EMeterType meterType, std::int32_t* count);              // 147
  virtual std::int32_t GetMeterOfType(EMeterType meterType, std::int32_t n, std::int32_t* meter);  // 148
  virtual std::int32_t HasMeterClipped(std::uint8_t* clipped);                                     // 149
  virtual std::int32_t ClearMeterClips() { return 0; }                                             // 150
  // Fills one level and one clip byte per meter for the meter cache; the base has no meters.
  virtual void ReadMeterLevels(std::int32_t*, std::uint8_t*) {}
  virtual void SpareHookA() {}
  virtual std::int32_t Routine160(std::int32_t, std::int32_t, std::uint8_t) { return 0; }
  virtual std::int32_t Routine161(std::uint8_t*) { return 0; }
  virtual std::int32_t Routine162(std::int32_t, void*, std::uint8_t*) { return 0; }
  virtual std::int32_t Routine163() { return 0; }
  virtual std::int32_t Routine164(std::int32_t, std::int32_t) { return 0; }
  virtual std::int32_t GetNumChunks(std::int32_t* count);                            // 62
  virtual std::int32_t GetChunkID(std::int32_t chunkIndex, std::uint32_t* chunkID);  // 63
  virtual std::int32_t GetChunkName(std::uint32_t chunkID, std::uint8_t* name);      // 64
  virtual std::int32_t GetChunkSize(std::uint32_t chunkID, std::int32_t* size);      // 65
  virtual std::int32_t GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk);      // 66
  virtual std::int32_t SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk);      // 67
  virtual std::int32_t CompareChunk(SFicPlugInChunk* chunk, std::uint8_t* equal);    // 128
  virtual std::int32_t GetControlChangeCount(std::int32_t* count);                   // 110
  virtual std::int32_t Routine165(std::uint8_t*) { return 0; }
  virtual std::int32_t Routine69(std::uint8_t) { return 0; }
  virtual std::int32_t Routine71(std::int32_t, std::uint8_t) { return 0; }
  virtual std::int32_t Routine72(std::uint8_t) { return 0; }
  virtual std::int32_t GetDelaySamples(std::int16_t* delay);      // 80
  virtual std::int32_t GetDelaySamplesLong(std::int32_t* delay);  // 145
  virtual std::int32_t Routine8();
  virtual std::int32_t Routine9();
  virtual std::int32_t GetInputPortInfo(std::int16_t, std::int16_t, SPortRecord*) { return 0; }   // 94
  virtual std::int32_t GetOutputPortInfo(std::int16_t, std::int16_t, SPortRecord*) { return 0; }  // 95
  virtual std::int32_t Routine96(std::int16_t, std::int16_t, std::int16_t, std::int16_t*) { return 0; }
  virtual std::int32_t Routine97(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t*) { return 0; }
  virtual std::int32_t Routine101();  // -7000
  virtual std::int32_t Routine102(std::int32_t, std::int32_t) { return 0; }
  virtual std::int32_t Routine103(std::int16_t, std::int32_t, std::int32_t*) { return 0; }
  virtual std::int32_t Routine104(std::int32_t*) { return 0; }
  virtual std::int32_t Routine105(std::int32_t*) { return 0; }
  // Registration on the host's message server; each answers a 16-bit code.
  virtual std::int32_t ReserveInstanceName(std::intptr_t parent);
  virtual std::int32_t ReserveControlNames();
  virtual std::int32_t CreateControlListeners();
  virtual std::int32_t FreeInstanceName();
  virtual std::int32_t FreeControlNames();
  virtual std::int32_t DeleteControlListeners();
  virtual void ReceiveHighlightMessage(std::int32_t, std::int16_t, std::int16_t, std::int16_t, const std::uint8_t*,
                                       std::size_t) {}
  virtual void ControlValueChanged(std::int32_t, std::int32_t) {}
  virtual std::int32_t ApplyControlValue(std::int32_t control, std::int32_t value);  // 99
  virtual void ApplyControlToAlgorithm(std::int32_t) {}
  virtual std::int32_t IncrementAppliedControlValue(std::int32_t control, std::int32_t step);  // 100
  virtual std::int32_t Routine82(std::int32_t control, std::int32_t* value);
  virtual std::int32_t Routine88(std::int32_t control, std::int32_t* value);
  virtual std::int32_t Routine89(std::int32_t control, std::int32_t* value);
  virtual std::int32_t GetInstanceNameID(std::intptr_t* nameID);                       // 85
  virtual std::int32_t GetControlNameID(std::int32_t control, std::intptr_t* nameID);  // 86
  // Zero-terminated text of at most `maximum` characters (a maximum of 100 or more is
  // lowered by 100).
  virtual std::int32_t GetControlValueText(std::int32_t control, std::int32_t value, char* text,
                                           std::int32_t maximum);                                             // 90
  virtual std::int32_t GetControlHighlight(std::int32_t control, std::int16_t* first, std::int16_t* second);  // 126
  virtual std::int32_t SetControlHighlight(std::int32_t, std::int16_t, std::int16_t) { return 0; }            // 127
  virtual std::int32_t TouchControl(std::int32_t control);
  virtual std::int32_t ReleaseControl(std::int32_t control);
  virtual std::int32_t HitTestView(Point point, std::int32_t* control);  // 87
  // Length-prefixed.
  virtual std::int32_t GetBaseName(std::uint8_t* name);
  virtual std::int32_t GetCustomString(std::int32_t, std::uint8_t*);  // 108: -7000
  virtual std::int32_t Routine122(std::int32_t ignored, std::int32_t value);
  virtual std::int32_t GetControlID(std::int32_t control, std::uint32_t* id);
  virtual std::int32_t Routine130(std::int32_t value);
  virtual std::int32_t HandleOtherMessage(const std::uint8_t*) { return 0; }
  virtual std::int32_t GetPlugInSpecCopy(SFicPlugInSpec* spec);    // 140
  virtual std::int32_t SetPlugInSpec(const SFicPlugInSpec* spec);  // 139
  virtual std::int32_t Routine141(SFicPlugInSpec* spec, std::int32_t value, std::int32_t* out);
  virtual std::int32_t Routine142(SFicPlugInSpec* spec, std::int32_t value, std::int32_t* out);
  virtual std::int32_t Routine143(std::int32_t, std::uint8_t) { return 0; }
  virtual std::int32_t GetNumAuxOutputStems(std::int32_t* count);                          // 158: -7000
  virtual std::int32_t GetAuxOutputStemInfo(std::int32_t stem, SFicPlugInStemInfo* info);  // 159: -7000
  virtual std::int32_t Routine151(std::int32_t, std::int32_t) { return 0; }
  virtual std::int32_t Routine152(std::int32_t, std::int32_t*) { return 0; }
  virtual std::int32_t Routine153(std::int32_t*) { return 0; }
  virtual std::int32_t Routine154(std::int32_t, std::int32_t) { return 0; }
  virtual std::int32_t Routine155(std::int32_t, std::int32_t*) { return 0; }
  virtual std::int32_t Routine157(std::int32_t, std::uint8_t) { return 0; }
  virtual std::int32_t PrepareForRemoval() { return 0; }  // 144
  virtual CProcess* SetSpareFlag(std::uint8_t flag);
  virtual std::int32_t ReservedQuery() { return 0; }
  virtual bool AllowsRoutine23() { return false; }
  virtual bool AllowsRoutine24() { return false; }
  // The type's page table for a control-surface code; null without a type or table.
  virtual const std::int16_t* GetPageTable(std::uint32_t surface);

  // Takes ownership; a null control throws CDAEError -7053.
  void AddControl(CPluginControl* control);
  // Throws CDAEError -7300 outside 1..count.
  CPluginControl* GetControl(std::int32_t control) const;
  bool IsValidControlIndex(std::int32_t control) const;
  CProcessType* GetProcessType() const { return m_type; }
  std::uint8_t GetSpareFlag() const { return m_spareFlag; }
  std::int32_t GetSampleRate() const { return m_sampleRate; }
  // The type code of this process's type, as the group fills a plug-in record for it (the
  // counterpart of another kind for an RTAS type, when the group knows one).
  static std::uint32_t GetProcessConfigValue(CProcess* process);

  // Whether a token's task value names a control of a live process; only then is it used.
  static bool IsLiveTaskValue(const TaskValue* taskValue);

 protected:
  // Installs the process's view, which it then owns.
  void SetView(CProcessView* view);
  CProcessView* GetView() const { return m_view.get(); }

 private:
  struct ControlArrays;
  struct PageEntry;

  bool FindPageEntry(std::uint32_t surface, std::int16_t key, PageEntry* entry);
  std::int32_t SendControlMessage(std::int32_t control, std::uint32_t type, std::uint32_t messageClass,
                                  std::int32_t value);
  // The entry of a control while the per-control arrays exist; null otherwise.
  bool HasControlEntry(std::int32_t control) const;
  void FreeControlArrays();

  CProcessType* m_type = nullptr;
  std::int16_t m_typeIndex = -1;
  std::int16_t m_processIndex = -1;
  std::int32_t m_flags = 0;
  std::int32_t m_attributes = 0;
  std::unique_ptr<CProcessView> m_view;
  std::int16_t m_routine23Value = 0;
  std::int16_t m_routine24Value = 0;
  std::int32_t m_sampleRate;
  std::int32_t m_routine122Value = 0;
  std::int32_t m_controlChangeCount = 0;
  std::uint8_t m_spareFlag = 0;
  std::int32_t m_timeCodeFormat;
  std::int32_t m_timeCodeOffset;
  std::intptr_t m_instanceNameID = 0;
  std::unique_ptr<ControlArrays> m_arrays;
  std::int32_t m_routine130Value = 0;
  SFicPlugInSpec m_plugInSpec{};
  ControlList m_controls;
};
