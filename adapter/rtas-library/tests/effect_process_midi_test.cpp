// The MIDI effect process without an engine to accept it: its chunk 'midi' is listed and
// holds no number, a refused registration gives its number back, and a restore while
// unregistered is refused and keeps the number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/PascalText.h"
#include "CEffectProcessMIDI.h"
#include "support/TestEffect.h"

namespace {

class MidiProcess : public CEffectProcessMIDI {
 public:
  std::int32_t CreateAdaptorPlugIn(const SAdaptorSpecRecord&) override { return 0; }
};

class MidiGroup : public CEffectGroupMIDI {
 public:
  void CreateEffectTypes() override {
    auto* type = new CEffectTypeAS(FourCC("midi"), FourCC("Prod"), 4096);
    type->DefineStemFormats(1, 1, 0);
    type->SetProcessFactory([](CEffectType*) -> CProcess* { return new MidiProcess; });
    AddProcessType(type);
  }
};

TEST(MidiEffectProcess, WithoutEngineNothingRegistersAndNumbersStayFree) {
  MidiGroup group;
  group.Initialize();
  std::int32_t index = 0;
  ASSERT_EQ(group.CreateProcess(FourCC("midi"), &index), 0);
  auto* process = dynamic_cast<MidiProcess*>(group.FindType(FourCC("midi"))->FindProcessByIndex(index));
  ASSERT_NE(process, nullptr);

  // The chunk is listed under its name and holds only the marker.
  std::int32_t count = 0;
  ASSERT_EQ(process->GetNumChunks(&count), 0);
  std::vector<std::uint32_t> ids;
  for (std::int32_t i = 1; i <= count; ++i) {
    std::uint32_t id = 0;
    ASSERT_EQ(process->GetChunkID(i, &id), 0);
    ids.push_back(id);
  }
  EXPECT_NE(std::find(ids.begin(), ids.end(), FourCC("midi")), ids.end());
  std::uint8_t name[256] = {};
  EXPECT_EQ(process->GetChunkName(FourCC("midi"), name), 0);
  EXPECT_EQ(PascalText(name), "MIDI Connection Data");
  std::int32_t size = 0;
  EXPECT_EQ(process->GetChunkSize(FourCC("midi"), &size), 0);
  EXPECT_EQ(size, 60);

  // The engine is missing: no version is accepted, and the number goes back to the group.
  EXPECT_EQ(process->RegisterMIDI(), -9145);
  EXPECT_FALSE(process->IsMIDIRegistered());
  EXPECT_EQ(process->GetAcceptedVersion(), 0);
  EXPECT_EQ(process->GetInstanceNumber(), 1);
  std::int32_t number = 0;
  group.AllocateNodeNumber(&number);
  EXPECT_EQ(number, 1);
  group.ReleaseNodeNumber(number);

  // A chunk naming a number is refused while unregistered; the process keeps its own.
  ChunkDataParser state;
  state.AddLong("Node ID", 7);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.GetChunkSize()));
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
  ASSERT_EQ(state.Write(chunk), 0);
  EXPECT_EQ(process->SetChunk(FourCC("midi"), chunk), -7082);
  EXPECT_EQ(process->GetInstanceNumber(), 1);
  EXPECT_EQ(process->PrepareForRemoval(), 0);
  EXPECT_EQ(process->SetChunk(FourCC("midi"), nullptr), host_error::kNullArgument);
}

}  // namespace
