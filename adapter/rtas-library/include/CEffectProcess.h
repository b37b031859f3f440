#pragma once
// The process plug-ins derive from: one object per instance the host creates. On top of the
// DSP process it keeps the main channel counts and kind copied from its effect type, the
// master bypass control, the side input, its meters (read through a meter cache: the host's
// requests as reader 'e', the process's own as 'i'), its aux output stems, a list of named
// state chunks with the built-in controls-state chunk 'elck', keyed custom strings, and the
// settings' base name from the effect group. Main thread only.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "AuxOutputStemList.h"
#include "CDSPProcess.h"
#include "ChunkDataParser.h"
#include "MeterCache.h"

class CEffectProcessRTAS;

class CEffectProcess : public CDSPProcess {
 public:
  static constexpr std::uint32_t kControlsStateChunk = FourCC("elck");
  static constexpr std::uint32_t kMidiChunk = FourCC("midi");
  // Set in the host's bypass control for on and off.
  static constexpr std::int32_t kBypassOn = 0x7FFFFFFF;
  static constexpr std::int32_t kBypassOff = -2147483647 - 1;
  // The side-input channel before the side input is connected.
  static constexpr std::int32_t kNoSideInput = -42;

  CEffectProcess();
  ~CEffectProcess() override;

  // Own operations.
  virtual std::int32_t ProcessRequest(EventRecord*) { return 0; }  // 15
  // Where a derived process adds its meters (and, in the adapter, its controls).
  virtual void CreateMeters() {}
  virtual bool HandleKeyDown(EventRecord*) { return false; }
  // Applies the value the parsed controls state holds for one control, directly or through
  // the host's message path; 0 when the state holds none, -7401 for a control of neither
  // form.
  virtual std::int32_t ApplyControlFromState(std::int32_t control, bool direct);
  virtual std::int32_t ParseControlsState(const SFicPlugInChunk* chunk);
  virtual void SideInputConnected() { m_sideInputConnected = 1; }
  virtual void SideInputDisconnected() { m_sideInputConnected = 0; }
  // Builds the process's adaptor from the set-up record of its RTAS type; the RTAS and
  // AudioSuite processes do, any other process is of the wrong kind (-77).
  virtual std::int32_t CreateAdaptorPlugIn(const SAdaptorSpecRecord&) { return host_error::kNotAnEffectType; }

  // CProcess.
  void Initialize() override;
  std::int32_t ViewKeyDown(EventRecord* event, std::uint8_t* handled) override;  // 2
  std::int32_t SetBypassed(std::int32_t value, std::uint8_t on) override;        // 39
  std::int32_t GetInputStemFormat() override { return m_numInputs; }
  std::int32_t GetOutputStemFormat() override { return m_numOutputs; }
  std::int32_t GetMasterBypassControl(std::int32_t* control) override;            // 132
  std::int32_t GetBypassed(std::int32_t value, std::uint8_t* bypassed) override;  // 51
  std::int32_t GetNumMeters(std::int32_t* count) override;                        // 53
  // A 1-based meter's level, or -1 to read all meters into the process's own arrays; a
  // meter outside 1..count writes 0.
  std::int32_t GetMeterValues(std::int32_t meter, std::int32_t* value) override;                    // 54
  std::int32_t GetMeterOrientation(std::int32_t meter, EMeterOrientation* orientation) override;    // 146
  std::int32_t GetNumMetersOfType(EMeterType meterType, std::int32_t* count) override;              // 147
  std::int32_t GetMeterOfType(EMeterType meterType, std::int32_t n, std::int32_t* meter) override;  // 148
  // A clip once seen is reported until ClearMeterClips.
  std::int32_t HasMeterClipped(std::uint8_t* clipped) override;                       // 149
  std::int32_t ClearMeterClips() override;                                            // 150
  std::int32_t GetNumChunks(std::int32_t* count) override;                            // 62
  std::int32_t GetChunkID(std::int32_t chunkIndex, std::uint32_t* chunkID) override;  // 63
  std::int32_t GetChunkName(std::uint32_t chunkID, std::uint8_t* name) override;      // 64
  std::int32_t GetChunkSize(std::uint32_t chunkID, std::int32_t* size) override;      // 65
  std::int32_t GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override;      // 66
  std::int32_t SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override;      // 67
  std::int32_t CompareChunk(SFicPlugInChunk* chunk, std::uint8_t* equal) override;    // 128
  // Length-prefixed, as every base name of a process.
  std::int32_t GetBaseName(std::uint8_t* name) override;
  std::int32_t GetCustomString(std::int32_t key, std::uint8_t* text) override;  // 108
  std::int32_t GetNumAuxOutputStems(std::int32_t* count) override;              // 158
  // Nothing is written for a stem outside 0..count - 1.
  std::int32_t GetAuxOutputStemInfo(std::int32_t stem, SFicPlugInStemInfo* info) override;  // 159
  std::int32_t ReservedQuery() override { return 0; }

  std::int16_t GetNumInputs() const { return m_numInputs; }
  std::int16_t GetNumOutputs() const { return m_numOutputs; }
  std::int32_t GetTypeKind() const { return m_typeKind; }
  std::int32_t GetSideInputIndex() const { return m_sideInputIndex; }
  bool IsSideInputConnected() const { return m_sideInputConnected != 0; }
  // Stores the index; a discrete control with an id joins the ids the controls state
  // leaves out, and only then the answer is true.
  bool SetMasterBypassControl(std::int32_t control);
  void ExcludeFromControlsState(std::uint32_t controlID) { m_excludedIDs.insert(controlID); }
  void RegisterChunk(std::uint32_t chunkID, const char* name, std::int32_t size);
  void AddCustomString(std::int32_t key, const char* text);
  // Adds a meter of the type, usually from CreateMeters; type 0 throws CDAEError -7053.
  void AddMeter(EMeterType meterType);
  // The process's own read of every meter (reader 'i'); values and clips hold one element
  // per meter.
  void ReadMeters(std::int32_t* values, std::uint8_t* clips);
  // Takes ownership and answers the channel total of the stems; a null stem throws
  // CDAEError -7053.
  std::int32_t AddAuxOutputStem(CAOSInfo* stem);
  std::int32_t GetNumAuxOutputChannels() const { return m_auxOutputStems.GetTotalChannels(); }
  std::int32_t GetAuxOutputStemCount();
  // Whether a host channel belongs to one of the aux output stems.
  bool IsAuxOutputChannel(std::int32_t channel) const { return m_auxOutputStems.IsAuxOutputChannel(channel); }
  // The 0-based channel of the side input after the main inputs, or -42 until connected.
  std::int32_t GetSideInputChannel() const;
  void SetTag(std::int16_t tag) { m_tag = tag; }
  std::int16_t GetTag() const { return m_tag; }
  // Fills the parser from the current values of the saved controls.
  void UpdateControlsState();
  std::int32_t GetSavedControlCount() const { return m_savedControlCount; }
  // The real-time form of this process, null for any other: the render reaches it from the
  // render record's CProcess part without a run-time cast on every block.
  CEffectProcessRTAS* GetRealTimeProcess() const { return m_realTimeProcess; }

 protected:
  void SetRealTimeProcess(CEffectProcessRTAS* process) { m_realTimeProcess = process; }

 private:
  struct RegisteredChunk {
    std::uint32_t id;
    std::string name;
    std::int32_t size;
  };
  struct CustomString {
    std::int32_t key;
    std::string text;
  };
  bool IsSavedControl(std::int32_t control) const;
  std::int32_t NumControls();
  bool HidesControlsState() const { return m_savedControlCount <= 0; }
  // The chunk's name for the controls state: the control's id as four characters.
  static void ControlEntryName(std::uint32_t id, char* name);
  bool ControlDiffers(std::int32_t control);
  // Reads every meter for the host into the process's arrays.
  void ReadAllMeters(std::uint8_t reset);

  std::int32_t m_typeKind = 0;
  CEffectProcessRTAS* m_realTimeProcess = nullptr;
  std::uint8_t m_sideInputConnected = 0;
  std::int32_t m_sideInputIndex = 0;
  std::int32_t m_masterBypassControl = 0;
  std::int32_t m_meterCount = 0;
  // One element per meter, kept in step with the meters.
  std::vector<std::int32_t> m_meterValues;
  std::vector<std::uint8_t> m_meterClips;
  bool m_meterArraysMade = false;
  AuxOutputStemList m_auxOutputStems;
  std::vector<RegisteredChunk> m_chunks;
  bool m_hasRegisteredChunks = false;
  MeterCache m_meters;
  ChunkDataParser m_controlsState;
  std::int32_t m_controlsStateSize = 0;
  std::set<std::uint32_t> m_excludedIDs;
  std::int32_t m_savedControlCount = 0;
  std::int16_t m_tag = -1;
  std::vector<CustomString> m_customStrings;
  std::int16_t m_numInputs = 0;
  std::int16_t m_numOutputs = 0;
};
