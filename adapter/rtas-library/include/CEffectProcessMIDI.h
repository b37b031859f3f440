#pragma once
// An effect process that receives or sends MIDI: it registers itself with the engine as a
// direct MIDI client (the highest client version the engine accepts, from 6 down), takes
// its instance number from its CEffectGroupMIDI, and keeps that number in the chunk 'midi'
// ("MIDI Connection Data"), so that a restored document gets its node names back. Its
// nodes attach to its client record. Main thread only.
#include <cstdint>

#include "CEffectMIDIClient.h"
#include "CEffectProcess.h"
#include "ChunkDataParser.h"
#include "LibraryUtilities.h"

class CEffectGroupMIDI;

class CEffectProcessMIDI : public virtual CEffectProcess, public IPlugInSpecSource {
 public:
  CEffectProcessMIDI();
  ~CEffectProcessMIDI() override;

  // Numbers the instance, then registers from version 6 down; answers the engine's last
  // answer. A registration no version passed gives the number back.
  virtual std::int32_t RegisterMIDI();
  // Unregisters from the engine and gives the number back; answers the engine's answer.
  virtual std::int32_t UnregisterMIDI();
  // Refills the 'midi' state ("Instance ID" while registered); answers its chunk size.
  virtual std::int32_t UpdateMIDIState();

  CEffectMIDIClient* GetMIDIClient() { return &m_client; }
  bool IsMIDIRegistered() const { return m_registered; }
  std::int32_t GetInstanceNumber() const { return m_instanceNumber; }
  std::int32_t GetAcceptedVersion() const { return m_client.acceptedVersion; }
  // The highest client version RegisterMIDI offers.
  void SetHighestMIDIVersion(std::int32_t version) { m_highestVersion = version; }

  // The client record the engine gets: the process's plug-in record, tagged 'XXXX'.
  void FillPlugInSpec(SFicPlugInSpec& spec) override;

  // CProcess.
  std::int32_t PrepareForRemoval() override;                                      // 144
  std::int32_t GetChunkSize(std::uint32_t chunkID, std::int32_t* size) override;  // 65
  std::int32_t GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override;  // 66
  std::int32_t SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override;  // 67

 private:
  CEffectGroupMIDI* MIDIGroup() const;
  void ReleaseInstanceNumber();

  ChunkDataParser m_midiState;
  // The 'midi' size last answered to the host: a chunk written later is never larger.
  std::int32_t m_midiChunkSize = 0;
  std::int32_t m_highestVersion = 6;
  bool m_registered = false;
  std::int32_t m_instanceNumber = 0;
  CEffectMIDIClient m_client;
};
