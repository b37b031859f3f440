#pragma once
// End-to-end tests of the streaming plug-in as a host runs it: the built module
// loaded by the testbed VST host, pointed at simulated units the way a user does
// (a preset that names the unit's address), fed audio block by block in lock-step
// with the units so that the host never outruns their replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VstHost.h"
#include "sim/SimUnit.h"

class QuorvinInstance;

namespace e2e {

// The plug-in modules built beside the test program: the effect and the instrument.
std::string QuorvinModulePath();
std::string InstrumentModulePath();

// One program record as a project file holds it, written byte by byte from its
// documented layout (not from the plug-in's own struct).
struct PresetImage {
  std::string name = "Prog 1";
  std::string unitName;
  std::uint32_t unitAddress = 0;
  bool unitNameValid = false;
  bool unitAddressValid = false;
  std::int8_t unitIndex = -2;
  std::uint8_t routing = 0;
  std::uint8_t midiTarget = 1;
  bool audioEnabled = true;
  bool autoSelect = false;
  std::uint8_t multi[3] = {255, 255, 255};   // MSB, LSB, program
  std::uint8_t single[3] = {255, 255, 255};  // MSB, LSB, program
  std::uint32_t manualAddress = 0;
  bool manualAddressValid = false;

  // A record that streams to `address` as its manual address (unit index -1).
  static PresetImage Manual(std::uint32_t address, std::uint8_t routing = 0);
  // 120 bytes, version 0x00010001; old: the 112-byte layout, version 0x00010000.
  std::vector<unsigned char> Bytes(bool old = false) const;
  // A whole bank of 128 programs, as a host saves the plug-in's chunk: this record as the
  // first, the others empty.
  std::vector<unsigned char> BankBytes() const;
};

// The sample a test feeds on channel `channel` (0 or 1) of `block`, frame `frame`:
// distinct for every stream, block and frame, exact in float, and a count a unit may play
// (testsupport::SampleOfCount of stream x 2000000 + block x 1000 + frame + 1, half a count
// more and negated on channel 1).
float InputSample(unsigned stream, std::uint32_t block, int frame, int channel);

// A loaded plug-in with its host, and what it was fed and played, per host block.
struct LoadedPlugin {
  std::unique_ptr<vsthost::VstHost> host;
  unsigned stream = 0;
  std::vector<std::vector<float>> inLeft, inRight, outLeft, outRight;

  // The plug-in's own streaming state, as the client library sees it.
  QuorvinInstance* Instance() const;
  // Feeds one block of this stream's input (or silence), records what came out.
  void Process(int frames, bool silence = false);
  // Sets a preset chunk; the plug-in's answer.
  VstIntPtr SetPreset(const PresetImage& preset);
};

class PluginHarness : public testing::Test {
 protected:
  void TearDown() override;

  // A unit on an address of this test's own.
  simunit::SimUnit& StartUnit(simunit::UnitConfig config = {});
  // Loads and opens the module; fails the test (null) when it does not load.
  LoadedPlugin* Load(vsthost::HostSettings settings = {}, const std::string& module = QuorvinModulePath());
  LoadedPlugin* LoadOn(simunit::SimUnit& unit, std::uint8_t routing = 0, vsthost::HostSettings settings = {});
  // An effect streaming on unit channel `channel`, or an instrument whose notes go there.
  LoadedPlugin* LoadOnChannel(simunit::SimUnit& unit, std::uint8_t channel, bool instrument,
                              vsthost::HostSettings settings = {});

  // One block of every plug-in given, in order, then waits until `unit` has answered
  // `answered` requests in all (when non-zero).
  void RunBlock(const std::vector<LoadedPlugin*>& plugins, int frames, const simunit::SimUnit* unit = nullptr,
                std::uint64_t answered = 0);
  // Waits until `unit` has answered `answered` requests in all.
  static void WaitAnswered(const simunit::SimUnit& unit, std::uint64_t answered);

  // Every block of `plugin` from `from` on is the unit's negation of the input sent
  // `latency` blocks earlier; blocks before `from` are not checked. A block listed in
  // `silentAllowed` may instead be silent.
  void ExpectNegatedEcho(const LoadedPlugin& plugin, std::size_t from, std::size_t latency,
                         const std::vector<std::size_t>& silentAllowed = {}) const;

  std::vector<std::unique_ptr<simunit::SimUnit>> units_;
  std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
};

// A MIDI event at a frame counted from the host's first block, from one of the
// test's instruments.
struct TimedNote {
  int frame;
  unsigned char status, note;
  std::size_t from = 0;
};

// The unit's rendering: each sounding note adds note / 128 from the frame of its
// note-on to the frame of its note-off.
std::vector<float> RenderedLevels(const std::vector<TimedNote>& notes, int totalFrames);

// Every sample the instrument played, both sides, is what the unit rendered for the
// frame `latency` frames earlier; silence before that. A block in `silentAllowed` may be
// silent throughout instead.
void ExpectPlayedLate(const LoadedPlugin& plugin, const std::vector<float>& rendered, int latency,
                      const std::vector<std::size_t>& silentAllowed = {});

// Each block is either the negated echo of the input `latency` blocks earlier or
// silence; never anything else. The count of silent blocks at or after `from`.
std::size_t CountSilentOrFail(const LoadedPlugin& plugin, std::size_t from, std::size_t latency);

}  // namespace e2e
