#pragma once
// The process plug-ins derive from: one object per instance the host creates. On top of the
// DSP process it keeps the main channel counts and kind copied from its effect type, the
// master bypass control, the side input, a list of named state chunks with the built-in
// controls-state chunk 'elck', keyed custom strings, and the settings' base name from the
// effect group. Main thread only.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "CDSPProcess.h"
#include "ChunkDataParser.h"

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
  std::int32_t GetMasterBypassControl(std::int32_t* control) override;                // 132
  std::int32_t GetBypassed(std::int32_t value, std::uint8_t* bypassed) override;      // 51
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
  // The 0-based channel of the side input after the main inputs, or -42 until connected.
  std::int32_t GetSideInputChannel() const;
  void SetTag(std::int16_t tag) { m_tag = tag; }
  std::int16_t GetTag() const { return m_tag; }
  // Fills the parser from the current values of the saved controls.
  void UpdateControlsState();
  std::int32_t GetSavedControlCount() const { return m_savedControlCount; }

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

  std::int32_t m_typeKind = 0;
  std::uint8_t m_sideInputConnected = 0;
  std::int32_t m_sideInputIndex = 0;
  std::int32_t m_masterBypassControl = 0;
  std::vector<RegisteredChunk> m_chunks;
  bool m_hasRegisteredChunks = false;
  ChunkDataParser m_controlsState;
  std::int32_t m_controlsStateSize = 0;
  std::set<std::uint32_t> m_excludedIDs;
  std::int32_t m_savedControlCount = 0;
  std::int16_t m_tag = -1;
  std::vector<CustomString> m_customStrings;
  std::int16_t m_numInputs = 0;
  std::int16_t m_numOutputs = 0;
};
