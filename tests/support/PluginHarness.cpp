/*
 * Loads plug-ins into a test host, points them at simulated units and checks what they play.
 * Presets are built as the byte images the plug-in's chunk call takes, and each processed block is
 * kept beside its input, so the checks can compare an output with the input some blocks earlier.
 * Input samples are computed from stream, block, frame and channel, which makes a misplaced block
 * show up. The harness holds the units and plug-ins until TearDown, which unloads the plug-ins
 * before it stops the units.
 */
#include "PluginHarness.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "Quorvin.h"
#include "count_samples.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace e2e {
namespace {

// Only a safety net for waits on the units: a busy machine may take seconds.
constexpr std::chrono::milliseconds kAnswerWait{60000};

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void PutLittle32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// Text longer than the field is cut, and text that fills it has no terminator. Shorter text relies
// on the buffer being zeroed beforehand.
void PutText(std::vector<unsigned char>& bytes, std::size_t at, std::size_t field, const std::string& text) {
  std::memcpy(bytes.data() + at, text.data(), std::min(field, text.size()));
}

// An empty vector counts as silent, so a block for which the host returned no channel does too.
bool Silent(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

// Whether a block equals the negated input of `source` sample for sample.
bool IsNegatedEcho(const LoadedPlugin& plugin, std::size_t block, std::size_t source) {
  const auto& outL = plugin.outLeft[block];
  const auto& outR = plugin.outRight[block];
  const auto& inL = plugin.inLeft[source];
  const auto& inR = plugin.inRight[source];
  if (outL.size() != inL.size()) return false;
  for (std::size_t i = 0; i < outL.size(); ++i) {
    // The comparison is exact, with no tolerance; negated silence still matches, as -0.0f equals
    // 0.0f.
    if (outL[i] != -inL[i] || outR[i] != -inR[i]) return false;
  }
  return true;
}

}  // namespace

std::string QuorvinModulePath() { return testsupport::BinDir() + "/QuorvinFX.so"; }

std::string InstrumentModulePath() { return testsupport::BinDir() + "/QuorvinInstrument.so"; }

PresetImage PresetImage::Manual(std::uint32_t address, std::uint8_t routing) {
  PresetImage preset;
  preset.unitIndex = -1;
  preset.manualAddress = address;
  preset.manualAddressValid = true;
  // As the plug-in saves a program streaming to its manual address.
  preset.unitAddress = address;
  preset.unitAddressValid = true;
  preset.routing = routing;
  return preset;
}

// A bank is 128 programs of 120 bytes, 15360 in all: this preset first, then 127 default ones.
std::vector<unsigned char> PresetImage::BankBytes() const {
  std::vector<unsigned char> bank = Bytes();
  const std::vector<unsigned char> empty = PresetImage{}.Bytes();
  for (int program = 1; program < 128; ++program) bank.insert(bank.end(), empty.begin(), empty.end());
  return bank;
}

std::vector<unsigned char> PresetImage::Bytes(bool old) const {
  // The old image ends at byte 112, before the manual address and its flag; the zero fill also
  // supplies the padding and the unused ends of the text fields.
  std::vector<unsigned char> bytes(old ? 112 : 120, 0);
  // The version word is big-endian; everything else is the little-endian memory image.
  const std::uint32_t version = old ? 0x00010000u : 0x00010001u;
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(version >> (24 - 8 * i));
  PutText(bytes, 4, 24, name);
  PutText(bytes, 28, 64, unitName);
  PutLittle32(bytes, 92, unitAddress);
  // Thirteen single bytes from 96 to 108; 109 to 111 stay zero, so the next word starts at 112. A
  // `unitIndex` of -1 is stored as 255.
  const unsigned char fields[] = {unitNameValid, unitAddressValid, static_cast<unsigned char>(unitIndex),
                                  routing,       midiTarget,       audioEnabled,
                                  autoSelect,    multi[0],         multi[1],
                                  multi[2],      single[0],        single[1],
                                  single[2]};
  std::memcpy(bytes.data() + 96, fields, sizeof fields);
  if (!old) {
    PutLittle32(bytes, 112, manualAddress);
    bytes[116] = manualAddressValid;
  }
  return bytes;
}

float InputSample(unsigned stream, std::uint32_t block, int frame, int channel) {
  // Stream 1, block 2, frame 3 gives 2002004 on the left and -2002004.5 on the right. Counts stay
  // distinct for blocks of up to 1000 frames and up to 2000 blocks a stream; beyond that they run
  // into the next block's or stream's.
  const double count = stream * 2000000.0 + block * 1000.0 + frame + 1.0;
  return testsupport::SampleOfCount(channel == 0 ? count : -count - 0.5);
}

// The module's object is a Quorvin; only its virtual operations are called. Its type
// information stays hidden inside the module, so the cast cannot be checked here.
__attribute__((no_sanitize("vptr"))) QuorvinInstance* LoadedPlugin::Instance() const {
  AEffect* effect = host ? host->effect() : nullptr;
  if (!effect || !effect->object) return nullptr;
  // The object is a void pointer to an AudioEffect, so it is cast to that type first; the second
  // cast can then adjust the address for Quorvin.
  return static_cast<Quorvin*>(static_cast<AudioEffect*>(effect->object));
}

void LoadedPlugin::Process(int frames, bool silence) {
  // The number of inputs kept so far is this block's index. A silent block takes an index too,
  // which keeps inputs and outputs aligned.
  const auto block = static_cast<std::uint32_t>(inLeft.size());
  std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
  if (!silence) {
    for (int i = 0; i < frames; ++i) {
      left[static_cast<std::size_t>(i)] = InputSample(stream, block, i, 0);
      right[static_cast<std::size_t>(i)] = InputSample(stream, block, i, 1);
    }
  }
  std::vector<std::vector<float>> outputs;
  host->processBlock({left.data(), right.data()}, outputs, frames);
  inLeft.push_back(std::move(left));
  inRight.push_back(std::move(right));
  outLeft.push_back(outputs.size() > 0 ? outputs[0] : std::vector<float>{});
  outRight.push_back(outputs.size() > 1 ? outputs[1] : std::vector<float>{});
}

VstIntPtr LoadedPlugin::SetPreset(const PresetImage& preset) { return host->setChunk(preset.Bytes(), true); }

// Guard damage is read after unloading but before `clear` destroys the hosts that hold it. The
// units stop last, so a plug-in still has its unit while it unloads.
void PluginHarness::TearDown() {
  for (auto& plugin : plugins_) {
    plugin->host->unload();
    EXPECT_TRUE(plugin->host->guardDamage().empty()) << "the plug-in wrote outside a host buffer";
  }
  plugins_.clear();
  for (auto& unit : units_) unit->Stop();
}

simunit::SimUnit& PluginHarness::StartUnit(simunit::UnitConfig config) {
  // Replaces any address the caller put in the configuration, so that units of one test do not
  // share one.
  config.address = simunit::AllocateUnitAddress();
  units_.push_back(std::make_unique<simunit::SimUnit>(std::move(config)));
  std::string why;
  EXPECT_TRUE(units_.back()->Start(&why)) << why;
  // The unit is held by pointer, so this reference stays valid when more units are added. A failed
  // start is reported, yet the unit is still returned.
  return *units_.back();
}

LoadedPlugin* PluginHarness::Load(vsthost::HostSettings settings, const std::string& module) {
  auto plugin = std::make_unique<LoadedPlugin>();
  plugin->host = std::make_unique<vsthost::VstHost>(std::move(settings));
  // The stream number is the count of plug-ins loaded before, so each gets its own input samples;
  // a failed load uses up no number.
  plugin->stream = static_cast<unsigned>(plugins_.size());
  if (!plugin->host->load(module)) {
    ADD_FAILURE() << plugin->host->error();
    return nullptr;
  }
  plugin->host->open();
  plugins_.push_back(std::move(plugin));
  return plugins_.back().get();
}

LoadedPlugin* PluginHarness::LoadOn(simunit::SimUnit& unit, std::uint8_t routing, vsthost::HostSettings settings) {
  LoadedPlugin* plugin = Load(std::move(settings));
  if (!plugin) return nullptr;
  // 120 is the size of the current preset image. Another result fails the test but still returns
  // the plug-in.
  EXPECT_EQ(plugin->SetPreset(PresetImage::Manual(unit.AddressValue(), routing)), 120);
  return plugin;
}

LoadedPlugin* PluginHarness::LoadOnChannel(simunit::SimUnit& unit, std::uint8_t channel, bool instrument,
                                           vsthost::HostSettings settings) {
  if (!instrument) return LoadOn(unit, channel, std::move(settings));
  LoadedPlugin* plugin = Load(std::move(settings), InstrumentModulePath());
  if (!plugin) return nullptr;
  PresetImage preset = PresetImage::Manual(unit.AddressValue(), channel);
  // Set before the preset is sent, since SetPreset takes a byte copy of it.
  preset.midiTarget = 0;
  EXPECT_EQ(plugin->SetPreset(preset), 120);
  return plugin;
}

void PluginHarness::RunBlock(const std::vector<LoadedPlugin*>& plugins, int frames, const simunit::SimUnit* unit,
                             std::uint64_t answered) {
  // Every plug-in processes its block before the wait, so `answered` has to cover the requests of
  // all of them. It is compared with the unit's running total, not with a count for this block.
  for (LoadedPlugin* plugin : plugins) plugin->Process(frames);
  if (unit && answered > 0) WaitAnswered(*unit, answered);
}

void PluginHarness::WaitAnswered(const simunit::SimUnit& unit, std::uint64_t answered) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  // Polls the counter until it reaches the total; on a timeout the failure is recorded and the
  // test goes on.
  while (unit.Streaming().Recording().Counters().answered < answered) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "unit " << unit.Address() << " did not answer " << answered << " requests";
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void PluginHarness::ExpectNegatedEcho(const LoadedPlugin& plugin, std::size_t from, std::size_t latency,
                                      const std::vector<std::size_t>& silentAllowed) const {
  int failures = 0;
  // Starting no earlier than `latency` keeps the unsigned `block - latency` from wrapping: with a
  // latency of 2, block 2 is compared with input 0. Five failures end the loop, to keep the report
  // short.
  for (std::size_t block = std::max(from, latency); block < plugin.outLeft.size() && failures < 5; ++block) {
    if (IsNegatedEcho(plugin, block, block - latency)) continue;
    const bool allowed = std::find(silentAllowed.begin(), silentAllowed.end(), block) != silentAllowed.end();
    // A block on the allowed list must be silent on both channels; partial sound in it is still a
    // failure.
    if (allowed && Silent(plugin.outLeft[block]) && Silent(plugin.outRight[block])) continue;
    ++failures;
    ADD_FAILURE() << "stream " << plugin.stream << " block " << block << " is not the echo of block " << block - latency
                  << (Silent(plugin.outLeft[block]) ? " (silent)" : "") << " first sample " << plugin.outLeft[block][0]
                  << " last " << plugin.outLeft[block].back();
  }
}

std::size_t CountSilentOrFail(const LoadedPlugin& plugin, std::size_t from, std::size_t latency) {
  std::size_t silent = 0;
  for (std::size_t block = std::max(from, latency); block < plugin.outLeft.size(); ++block) {
    // Silence is tested first, so a block that correctly echoes silent input is counted as well.
    // Feed sound where the count is to mean missing blocks.
    if (Silent(plugin.outLeft[block]) && Silent(plugin.outRight[block])) {
      ++silent;
    } else if (!IsNegatedEcho(plugin, block, block - latency)) {
      ADD_FAILURE() << "stream " << plugin.stream << " block " << block << " played something it never sent";
      // The first foreign block ends the check, and the count covers only the blocks before it.
      return silent;
    }
  }
  return silent;
}

// The level expected at each frame is the sum of note / 128 over the notes sounding there. Note 64
// on at frame 10 and off at 20 adds 0.5 to frames 10 to 19.
std::vector<float> RenderedLevels(const std::vector<TimedNote>& notes, int totalFrames) {
  std::vector<float> levels(static_cast<std::size_t>(totalFrames), 0.0f);
  for (const TimedNote& on : notes) {
    if ((on.status & 0xf0) != 0x90) continue;
    // Without a matching note-off the note lasts to the end. Otherwise the earliest one at or
    // after its start ends it, whatever the order of the list.
    int end = totalFrames;
    for (const TimedNote& off : notes)
      if ((off.status & 0xf0) == 0x80 && off.note == on.note && off.frame >= on.frame && off.frame < end)
        end = off.frame;
    for (int frame = on.frame; frame < end; ++frame)
      levels[static_cast<std::size_t>(frame)] += static_cast<float>(on.note) / 128.0f;
  }
  return levels;
}

void ExpectPlayedLate(const LoadedPlugin& plugin, const std::vector<float>& rendered, int latency,
                      const std::vector<std::size_t>& silentAllowed) {
  int failures = 0;
  std::size_t at = 0;
  for (std::size_t block = 0; block < plugin.outLeft.size() && failures < 5; ++block) {
    const bool allowed = std::find(silentAllowed.begin(), silentAllowed.end(), block) != silentAllowed.end();
    if (allowed && Silent(plugin.outLeft[block]) && Silent(plugin.outRight[block])) {
      // A skipped block still takes up its frames; without this, later blocks would be compared
      // with the wrong part of the rendering.
      at += plugin.outLeft[block].size();
      continue;
    }
    for (std::size_t i = 0; i < plugin.outLeft[block].size(); ++i, ++at) {
      // The difference is signed because it is negative at first: with a latency of 64, frames 0
      // to 63 must be silent and frame 64 must play `rendered[0]`. `rendered` has to reach the
      // last frame played less the latency.
      const auto source = static_cast<std::ptrdiff_t>(at) - latency;
      const float expected = source < 0 ? 0.0f : rendered[static_cast<std::size_t>(source)];
      if (plugin.outLeft[block][i] == expected && plugin.outRight[block][i] == expected) continue;
      ADD_FAILURE() << "stream " << plugin.stream << " frame " << at << " played " << plugin.outLeft[block][i] << "/"
                    << plugin.outRight[block][i] << ", the unit rendered " << expected;
      if (++failures == 5) break;
    }
  }
}

}  // namespace e2e
