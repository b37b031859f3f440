#pragma once
// The command line of pelorin-vst-host: its options, their checks and its help.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostSettings.h"
#include "HostTime.h"
#include "MidiMessage.h"
#include "SignalGenerator.h"
#include "WavFile.h"

namespace vsthost {

struct HostOptions {
  std::string plugin, inFile, outFile, inputCopy, getChunk, setChunk, midiFile;
  std::vector<MidiMessage> notes;  // from --note, in the order given
  Signal signal = Signal::Ramp;
  bool signalGiven = false;
  bool list = false, preset = false, editor = false;
  std::optional<double> x11Editor;  // seconds the editor stays open in an X window
  bool run = false;
  bool realtime = false;              // one block per block's duration, as an audio device asks
  bool scriptedDiscovery = false;     // units found on an empty scripted network, not by Avahi
  std::optional<float> expectedGain;  // compare the output with the input times this gain
  std::optional<std::uint32_t> unit;  // the unit a streaming plug-in is pointed at, host order
  std::optional<double> waitForUnit;  // seconds to wait for a streaming plug-in to choose a unit
  VstInt32 block = 512;
  VstInt32 piece = 0;  // frames per processing call when smaller than the declared block
  float rate = 44100.0f;
  bool rateGiven = false;
  std::optional<WavFormat> outFormat;  // of --out and --write-input; none: each file's kind's own
  bool rawTiming = false;              // the output as played: the plug-in's delay kept, no tail
  std::size_t frames = 44100;
  bool framesGiven = false;
  HostSettings settings;
  TimeMode time = TimeMode::Advancing;
};

// The options to run with, or none with the status to end with: 0 after the help, 2 for
// a bad command line (both already printed).
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& arguments, int& status);

}  // namespace vsthost
