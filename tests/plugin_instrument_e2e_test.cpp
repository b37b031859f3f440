// The instrument build end to end in the testbed host: notes sent from the host come
// back as the unit's rendered audio exactly at the configured latency, directly and
// through the adapter's coalescing; the instrument never streams audio, and two
// instruments on one channel share it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;

constexpr int kInstrumentLatency = 8;

struct HostCase {
  const char* product;
  int declared;  // the block size the host declares
  int piece;     // the frames of each processReplacing
  std::uint8_t routing;
  std::uint8_t routingByte;
  unsigned channel;  // the unit channel the instrument plays
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.product << " routing " << int{c.routing}; }

class PluginInstrument : public PluginHarness, public testing::WithParamInterface<HostCase> {
 protected:
  // Loads an instrument that sends to `routing` of `unit` with target 0 ("Source").
  LoadedPlugin* LoadInstrument(simunit::SimUnit& unit, const HostCase& c) {
    vsthost::HostSettings settings;
    settings.sampleRate = 48000.0f;
    settings.blockSize = c.declared;
    settings.product = c.product;
    LoadedPlugin* plugin = Load(settings, InstrumentModulePath());
    if (!plugin) return nullptr;
    PresetImage preset = PresetImage::Manual(unit.AddressValue(), c.routing);
    preset.midiTarget = 0;
    EXPECT_EQ(plugin->SetPreset(preset), 120);
    plugin->host->resume();
    return plugin;
  }

  // Runs `blocks` declared blocks in lock-step with the unit, each event queued on its
  // instrument in the piece it falls in.
  void Play(const std::vector<LoadedPlugin*>& plugins, const simunit::SimUnit& unit, const HostCase& c,
            const std::vector<TimedNote>& notes, int blocks) {
    const int pieces = c.declared / c.piece;
    for (int b = 0; b < blocks; ++b) {
      for (int p = 0; p < pieces; ++p) {
        const int start = b * c.declared + p * c.piece;
        for (const TimedNote& note : notes) {
          if (note.frame >= start && note.frame < start + c.piece)
            plugins[note.from]->host->queueMidi(note.status, note.note, 100, note.frame - start);
        }
        RunBlock(plugins, c.piece, &unit, p + 1 == pieces ? static_cast<std::uint64_t>(b + 1) : 0);
      }
    }
  }
};

TEST_P(PluginInstrument, NotesComeBackAsTheUnitsAudioAtTheLatencySampleExact) {
  const HostCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadInstrument(unit, c);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->host->effect()->initialDelay, kInstrumentLatency * c.declared);

  const int d = c.declared;
  // Starts and ends off block and piece boundaries; a chord; one note on MIDI channel 2.
  const std::vector<TimedNote> notes{
      {2 * d + 37, 0x90, 64}, {3 * d + d / 2 + 1, 0x91, 16}, {5 * d + 200, 0x80, 64}, {5 * d + 200, 0x90, 32},
      {5 * d + 200, 0x90, 8}, {7 * d - 1, 0x81, 16},         {8 * d + 3, 0x80, 32},   {9 * d, 0x80, 8},
  };
  constexpr int kBlocks = 20;
  Play({plugin}, unit, c, notes, kBlocks);
  ExpectPlayedLate(*plugin, RenderedLevels(notes, kBlocks * d), kInstrumentLatency * d);

  // MIDI and requests only: the unit hears no audio from an instrument.
  const auto& recording = unit.Streaming().Recording();
  EXPECT_TRUE(recording.Received(DatagramKind::Audio).empty());
  const auto midi = recording.Received(DatagramKind::Midi);
  ASSERT_FALSE(midi.empty());
  for (const auto& datagram : midi)
    for (std::uint8_t byte : datagram.RoutingBytes()) EXPECT_EQ(byte, c.routingByte);
  const auto requests = recording.Received(DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kBlocks));
  for (const auto& request : requests) {
    EXPECT_EQ(request.request->Channels(), std::vector<unsigned>{c.channel});
    EXPECT_EQ(request.request->frames, c.declared);
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, PluginInstrument,
                         testing::Values(HostCase{"pelorin-vst-host", 256, 256, 5, 5, 5},
                                         HostCase{"pelorin-vst-host", 256, 256, 19, 255, 18},
                                         HostCase{"pelorin-vst-host", 128, 128, 18, 63, 18},
                                         HostCase{"Rendaro2", 512, 64, 5, 5, 5}));

class PluginInstruments : public PluginInstrument {};

TEST_F(PluginInstruments, TwoOnOneChannelAreNeverBusyAndBothPlayTheChannel) {
  const HostCase c{"pelorin-vst-host", 256, 256, 3, 3, 3};
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* first = LoadInstrument(unit, c);
  LoadedPlugin* second = LoadInstrument(unit, c);
  ASSERT_TRUE(first && second);
  const std::vector<TimedNote> notes{
      {2 * 256 + 10, 0x90, 64, 0},
      {3 * 256 + 100, 0x90, 32, 1},
      {6 * 256, 0x80, 64, 0},
  };
  constexpr int kBlocks = 16;
  Play({first, second}, unit, c, notes, kBlocks);

  const std::vector<float> rendered = RenderedLevels(notes, kBlocks * 256);
  for (LoadedPlugin* plugin : {first, second}) {
    QuorvinInstance* instance = plugin->Instance();
    // Neither holds the channel against the other.
    EXPECT_TRUE(instance->isChannelFree(3));
    EXPECT_TRUE(QuorvinClient::ChannelAvailable(unit.AddressValue(), 3, instance));
    ExpectPlayedLate(*plugin, rendered, kInstrumentLatency * 256);
  }
  EXPECT_TRUE(unit.Streaming().Recording().Received(DatagramKind::Audio).empty());
}

}  // namespace
}  // namespace e2e
