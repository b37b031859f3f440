#pragma once
// The group a plug-in derives its one group object from: manufacturer and product names and
// ids that the host shows and files in chunk headers, group-level gestalt selectors, the
// base name of the plug-in's settings, the hook that creates the effect types, and the
// search for a sibling type of another channel layout or kind. Main thread only.
#include <cstdint>
#include <set>
#include <string>

#include "CDSPProcessGroup.h"

class CEffectType;

class CEffectGroup : public CDSPProcessGroup {
 public:
  CEffectGroup();
  ~CEffectGroup() override;

  // Names may hold line-feed-separated variants, longest first.
  void SetManufacturerName(const char* name, std::uint32_t manufacturerID);
  void SetProductName(const char* name, std::int32_t productNumber);
  void AddSupportedGestalt(std::int32_t selector) { m_gestalts.insert(selector); }
  // "Plug-Ins/<manufacturer>/<product>/<number>", built on the first request; at most
  // `maximum` (and 255) characters, zero-terminated.
  void GetBaseName(char* name, std::int32_t maximum);
  std::uint32_t GetManufacturerID() const { return m_manufacturerID; }

  void Initialize() override;
  std::int32_t GetProductID() override { return m_productNumber; }
  std::int32_t GetManufacturerName(std::int32_t maximum, std::uint8_t* name) override;  // 12
  std::int32_t GetTypeIDs(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                          std::uint32_t* typeID) override;  // 6
  std::int32_t Routine75() override { return 3; }           // 75
  std::int32_t GetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                        SFicPlugInChunk* chunk) override;  // 66
  // Both answer -7157 for a chunk of another manufacturer.
  std::int32_t SetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                        SFicPlugInChunk* chunk) override;  // 67
  std::int32_t CompareChunk(std::uint32_t type, std::int32_t index, SFicPlugInChunk* chunk,
                            std::uint8_t* equal) override;  // 128
  // The sibling of the record's type for another channel layout (1 or 2 each), or with -3
  // first, for another kind; a layout of neither answers 0 and changes nothing.
  std::int32_t GetPlugInSpec(SFicPlugInSpec* spec, std::int32_t first, std::int32_t second) override;  // 68
  // The first effect type in the type group of the record's type with the kind and formats (and,
  // where a format is -1, the channel counts); its ids go into the record. -7055 when none
  // matches, with the record as it was.
  std::int32_t GetStemPlugInSpec(SFicPlugInSpec* spec, std::int32_t kind, std::int32_t inputChannels,
                                 std::int32_t outputChannels, std::int32_t inputFormat,
                                 std::int32_t outputFormat) override;                                     // 138
  std::int32_t GetTypeGestalt(std::uint32_t type, std::int32_t selector, std::int32_t* answer) override;  // 93
  void CreateProcessTypes() override { CreateEffectTypes(); }
  std::int32_t GetProductName(std::uint8_t* name, std::int32_t maximum) override;
  // The plug-in creates and configures its effect types and adds each with AddProcessType.
  virtual void CreateEffectTypes() = 0;

 private:
  CEffectType* FindEffectType(std::uint32_t typeID);

  std::string m_manufacturerName;
  std::uint32_t m_manufacturerID = 0;
  std::string m_productName;
  std::int32_t m_productNumber = 0;
  std::set<std::int32_t> m_gestalts;
  std::string m_baseName;
};

// A group whose processes register MIDI nodes: it numbers the nodes, and it runs its
// library without host-call bracketing (interface version 0).
class CEffectGroupMIDI : public CEffectGroup {
 public:
  CEffectGroupMIDI();
  // The first number not taken, from the one passed in (1 for 0); taken and written back.
  virtual void AllocateNodeNumber(std::int32_t* number);
  virtual void ReleaseNodeNumber(std::int32_t number) { m_nodeNumbers.erase(number); }

 private:
  std::set<std::int32_t> m_nodeNumbers;
};
