#pragma once
// One way a plug-in can be inserted: its ids, name, channel layout (stem formats), the
// gestalt selectors it supports with their answers, and the factory of its processes. The
// RTAS form (kind 3) gives every new process its adaptor; the AudioSuite form is kind 1.
// Built by the effect group's CreateEffectTypes and owned by the group. Main thread only.
#include <cstdint>
#include <set>
#include <string>

#include "CDSPProcessType.h"

class CEffectType;

using EffectProcessFactory = CProcess* (*)(CEffectType* type);

class CEffectType : public CDSPProcessType {
 public:
  static constexpr std::int32_t kAudioSuiteKind = 1;
  static constexpr std::int32_t kRealTimeKind = 3;

  CEffectType(std::uint32_t typeID, std::uint32_t productID, std::int32_t kind, std::int32_t selector21Value);

  virtual void AddGestalt(std::int32_t selector);
  void RemoveGestalt(std::int32_t selector) { m_gestalts.erase(selector); }
  // Line-feed-separated variants, longest first.
  void SetName(const char* name) { m_name = name ? name : ""; }
  void SetDisplayName(const char* name) { m_displayName = name ? name : ""; }
  void SetTypeGroupID(std::uint32_t id) { m_typeGroupID = id; }
  void SetGeneralGestaltValue(std::int32_t value) { m_generalValue = value; }
  // 18 and 21 keep bit 0, 26 and 29 the low three bits, -1 sets the general value.
  void SetGestaltValue(std::int32_t value, std::int32_t selector);
  std::int32_t GetGestaltValue(std::int32_t selector) const;
  // Adds gestalt 29, stores the formats and, for each format but -1, its channel count; a
  // format outside 0..10 throws CDAEError -7401.
  void DefineStemFormats(std::int32_t input, std::int32_t output, std::int32_t third);
  void DefineChannels(std::int32_t inputs, std::int32_t outputs);
  void SetProcessFactory(EffectProcessFactory factory) { m_factory = factory; }
  void GetProductAndGroupIDs(std::uint32_t* productID, std::uint32_t* typeGroupID) const;
  void CopyFrom(const CEffectType& other);

  // Answers 0 with the selector's answer: 21 its value, 32 the general value, any other
  // 1 when supported; a supported side input (5) answers its connection index, inputs + 1.
  std::int32_t GetTypeGestalt(std::int32_t selector, std::int32_t* answer);
  std::int32_t ForwardProcessRequest(std::int32_t index, EventRecord* event);
  std::int32_t GetDisplayName(std::uint8_t* text);
  std::int32_t GetKind() {
    std::int32_t kind = 0;
    GetTypeKind(&kind);
    return kind;
  }
  std::uint32_t GetTypeGroupID() const { return m_typeGroupID; }
  const SFicPlugInStemFormats& GetStemFormatValues() const { return m_stemFormats; }
  std::int16_t GetInputChannelCount() const { return static_cast<std::int16_t>(m_inputs); }
  std::int16_t GetOutputChannelCount() const { return static_cast<std::int16_t>(m_outputs); }
  bool SupportsGestalt(std::int32_t selector) const { return m_gestalts.count(selector) != 0; }

  // CDSPProcessType and CProcessType.
  std::int32_t GetTypeID(std::uint32_t* id) override;
  CProcess* CreateProcessObject() override;
  std::int32_t ProcessEvent(std::int32_t index, EventRecord* event) override;           // 15
  std::int32_t GetTypeName(std::int32_t maximum, std::uint8_t* name) override;          // 5
  std::int32_t GetStemFormats(SFicPlugInStemFormats* formats) override;                 // 137
  std::int32_t GetNumInputChannels(std::int32_t index, std::int16_t* count) override;   // 10
  std::int32_t GetNumOutputChannels(std::int32_t index, std::int16_t* count) override;  // 17
  // Fills the header's product id, type id and chunk id, clears the name's first four bytes,
  // then asks the process.
  std::int32_t GetChunk(std::int32_t index, std::uint32_t chunkID, SFicPlugInChunk* chunk) override;  // 66
  std::int32_t GetGestalt(std::int32_t selector, std::int32_t* answer) override;
  std::int32_t GetTypeIDText(std::uint8_t* text) override;
  // The plain process type's forms: no process manager is asked.
  std::int32_t NewProcess(std::int32_t* newIndex) override;
  std::int32_t DeleteProcess(std::int32_t index) override;

 private:
  std::set<std::int32_t> m_gestalts;
  std::string m_name;
  std::uint32_t m_typeID;
  std::uint32_t m_productID;
  std::uint32_t m_typeGroupID;
  std::int32_t m_selector21Value;
  std::int32_t m_inputs = 0;
  std::int32_t m_outputs = 0;
  SFicPlugInStemFormats m_stemFormats{};
  EffectProcessFactory m_factory = nullptr;
  std::string m_displayName;
  std::int32_t m_generalValue = 1;
  std::int32_t m_value18 = 1;
  std::int32_t m_value21 = 1;
  std::int32_t m_value26 = 1;
  std::int32_t m_value29 = 1;
};

class CEffectTypeRTAS : public CEffectType {
 public:
  CEffectTypeRTAS(std::uint32_t typeID, std::uint32_t productID, std::int32_t selector21Value);
  // 41 also brings 30 and 38.
  void AddGestalt(std::int32_t selector) override;
  void SetGroupValueReference(const std::intptr_t* value) override { m_groupValue = value; }
  // The plain creation, then the new process's adaptor from the set-up record; a process
  // that cannot take its adaptor is removed again and the error answered.
  std::int32_t NewProcess(std::int32_t* newIndex) override;  // 19
  std::int32_t CreateProcess(std::int32_t* newIndex) { return NewProcess(newIndex); }

 private:
  const std::intptr_t* m_groupValue = nullptr;
};

class CEffectTypeAS : public CEffectType {
 public:
  CEffectTypeAS(std::uint32_t typeID, std::uint32_t productID, std::int32_t selector21Value);
};
