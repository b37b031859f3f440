/*
 * Turns pelorin-vst-host's command line into a HostOptions, or into an exit status when there is
 * nothing to carry on with. Each option is declared with its help, a phrase for what a good value
 * looks like, and a lambda that checks the value and stores it; line.read() then applies these to
 * the arguments. Rules that involve two options wait until the whole line has been read, because
 * options may come in any order. Many options also set o.run, which records that audio is to be
 * processed.
 */
#include "HostOptions.h"

#include <utility>

#include "AudioInputRule.h"
#include "CommandLine.h"
#include "MidiScript.h"
#include "OptionValues.h"
#include "UnitBlocks.h"
#include "SoundFileKind.h"

namespace vsthost {

namespace {

using testbedcli::FiniteNumber;
using testbedcli::WholeNumber;

// Also the bound for --piece while the real block is not yet known. The help text of --block
// spells the number out, so the two change together.
constexpr long kMaxBlock = 65536;
// A generated signal is held whole, per channel: 64 MiB of samples at most.
constexpr long kMaxFrames = 1L << 24;
// 86400 seconds, the figure that the help of --wait-for-unit and --x11-editor gives.
constexpr double kMaxSeconds = 24.0 * 3600.0;

const std::string kAbout =
    "Loads a VST 2.4 plug-in as a host does, optionally lists it, runs audio and MIDI through it, saves or "
    "restores its chunk, then prints what the plug-in asked of the host.\n";
const std::string kClosing =
    "Options take their value as the next argument or after '='. Exit status: 0 done, 1 the run failed or "
    "showed what was not expected (said in one line), 2 a bad command line (the option named), 3 the plug-in "
    "wrote outside the host's buffers, 130 stopped by Ctrl-C (SIGINT) or 143 by SIGTERM, after the summary and the "
    "files of what was processed.";

}  // namespace

// `status` is set only when nothing is returned; on success it keeps the caller's value. The
// lambdas hold references to `o` and the locals here, so they are good only until this function
// returns, and line.read() has to run before that.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& arguments, int& status) {
  HostOptions o;
  // Scratch for the numeric options, one value at a time: each lambda parses into it and copies
  // the result out at once.
  long number = 0;
  double decimal = 0.0;
  const std::string frames = "a whole number of frames from 1 to ";
  testbedcli::CommandLine line("pelorin-vst-host", "pelorin-vst-host PLUGIN.so [options]", kAbout, kClosing);
  line.positional("PLUGIN.so", o.plugin,
                  "the VST 2.4 plug-in module to load: a file, from the current folder unless the path says "
                  "otherwise (a bare name too: no library search)");

  line.section("Input and output");
  // The comma form stores first and returns its last term, so an empty name, as in "--in=", is
  // refused. The options that take a file name share this pattern.
  line.option("--in", "F",
              "the audio to process: a sound file (WAV of any PCM depth or float, or any other kind libsndfile "
              "reads) with one channel per plug-in input, or one channel, which feeds every input; its sample "
              "rate (" +
                  AudioInputRule::rateRange() + ") is the host's",
              "a file name", [&](const std::string& v) { return o.inFile = v, o.run = true, !v.empty(); });
  // signalGiven is kept beside the signal because ramp is also the default: the value alone could
  // not tell "--signal ramp" from no option, and AudioInputRule::clash() needs to know.
  line.option("--signal", "S",
              "a generated input instead: silence, ramp (the default), sine, impulse or tones (a tone of its own "
              "on each channel)",
              "silence, ramp, sine, impulse or tones", [&](const std::string& v) {
                return o.signalGiven = true, o.run = true, SignalGenerator::parse(v, o.signal);
              });
  // framesGiven records that the length was asked for, so it can be told from the default length
  // and checked against --in. The 16777216 in the help is kMaxFrames, 1 << 24.
  line.option("--frames", "N",
              "run a generated signal of this length, 1 to 16777216 (default 44100, or until a second after the "
              "last MIDI message)",
              frames + std::to_string(kMaxFrames), [&](const std::string& v) {
                if (!WholeNumber(v, 1, kMaxFrames, number)) return false;
                return o.frames = static_cast<std::size_t>(number), o.run = true, o.framesGiven = true;
              });
  // Whether the file's kind can hold the samples of --out-format is checked after the whole line
  // is read, since either option may come first.
  line.option("--out", "F",
              "write the output to the sound file F (WAV unless its name ends in another kind's extension: "
              ".flac, .aiff, .au, .caf, .w64), checked before the run; it holds the whole input, compensated for "
              "the delay the plug-in reports and played out past the input's end, as a DAW's export is",
              "a file name", [&](const std::string& v) { return o.outFile = v, o.run = true, !v.empty(); });
  line.flag("--raw-timing", o.rawTiming,
            "write the output as the plug-in played it instead: its delay at the start, the input's length, the "
            "last delay's worth of the input never heard");
  line.option("--write-input", "F", "write the input that was fed (a generated signal, say) to F, as --out writes",
              "a file name", [&](const std::string& v) { return o.inputCopy = v, o.run = true, !v.empty(); });
  // The name is parsed into a local, so o.outFormat is filled only by a good one. While it stays
  // empty, the check against the file's kind is skipped.
  line.option("--out-format", "K",
              "the samples --out and --write-input write: float (32-bit), pcm8, pcm16, pcm24 or pcm32; by default "
              "the best the file's kind holds: float, or pcm24 in FLAC",
              WavFile::formatNames(), [&](const std::string& v) {
                WavFormat format{};
                return WavFile::parseFormat(v, format) && (o.outFormat = format, true);
              });
  // The notes gather in o.notes over repeated options. "1.5:60" is the shortest form, a time and a
  // key; velocity 100 and a length of 0.5 seconds then apply.
  line.option("--note", "T:K:V:L",
              "play key K (0-127, 60 is middle C) on MIDI channel 1 at T seconds from the start, velocity V "
              "(1-127, default 100), for L seconds (default 0.5); may be given many times",
              "TIME:KEY[:VELOCITY[:LENGTH]], key 0-127, velocity 1-127",
              [&](const std::string& v) { return o.run = true, MidiScript::parseNote(v.c_str(), o.notes); });
  line.option("--midi", "F", "play the channel messages of the standard MIDI file F (format 0 or 1)", "a file name",
              [&](const std::string& v) { return o.midiFile = v, o.run = true, !v.empty(); });

  line.section("How the host runs");
  // Both spellings sit in one declaration, separated by a comma, and so share one check and one
  // field. The upper bound keeps the conversion to VstInt32 exact.
  line.option("--block,--block-size", "N",
              "frames per block the host announces and processes, 1 to 65536 (default 512); a streaming plug-in "
              "(Quorvin FX, Quorvin Instrument) streams blocks of at most " +
                  std::to_string(QuorvinClient::kMaxStreamedHostFrames) +
                  " and plays silence for larger ones; --block-size is another spelling",
              frames + std::to_string(kMaxBlock), [&](const std::string& v) {
                if (!WholeNumber(v, 1, kMaxBlock, number)) return false;
                return o.block = static_cast<VstInt32>(number), true;
              });
  // Checked only against the largest block here, because --block may still follow: in "--piece 256
  // --block 128" the conflict shows only after the whole line is read.
  line.option("--piece", "N",
              "process each block in calls of N frames, 1 to the block, as a host that announces one size and "
              "calls with less (default: whole blocks)",
              frames + "the block", [&](const std::string& v) {
                if (!WholeNumber(v, 1, kMaxBlock, number)) return false;
                return o.piece = static_cast<VstInt32>(number), true;
              });
  // The help, the refusal and the check all take their range from AudioInputRule, so they cannot
  // drift apart. rateGiven lets the clash with --in be found even when the rate given equals the
  // default.
  line.option("--rate,--sample-rate", "HZ",
              "the sample rate, " + AudioInputRule::rateRange() +
                  " (default 44100); not with --in, whose file has its own; --sample-rate is another spelling",
              AudioInputRule::rateRange(), [&](const std::string& v) {
                if (!WholeNumber(v, AudioInputRule::kLowestRate, AudioInputRule::kHighestRate, number)) return false;
                return o.rate = static_cast<float>(number), o.rateGiven = true;
              });
  line.flag("--realtime", o.realtime,
            "process one block per block's duration, as an audio device asks, and say so to the plug-in "
            "(process level real time); without it, as fast as possible, an export's offline render");
  line.option("--time", "M",
              "the host's time information: advancing (default, moves on by each block), frozen (never moves), "
              "nanos (a fresh clock on every query) or null (the host gives none)",
              "advancing, frozen, nanos or null",
              [&](const std::string& v) { return ParseTimeMode(v.c_str(), o.time); });
  // Any text is taken, an empty one included; --vendor does the same.
  line.option("--product", "T", "the product the host says it is (default pelorin-vst-host)", "a text",
              [&](const std::string& v) { return o.settings.product = v, true; });
  line.option("--vendor", "T", "the vendor the host says it is (default Pelorin)", "a text",
              [&](const std::string& v) { return o.settings.vendor = v, true; });
  // Shared by both version options. 2147483647 is the largest 32-bit signed value, so the
  // conversion to VstInt32 loses nothing.
  const std::string version = "a whole number from 0 to 2147483647";
  line.option("--vendor-version", "N", "the vendor version the host gives, " + version + " (default 1000)", version,
              [&](const std::string& v) {
                if (!WholeNumber(v, 0, 2147483647L, number)) return false;
                return o.settings.vendorVersion = static_cast<VstInt32>(number), true;
              });
  line.option("--host-version", "N",
              "the VST version the host gives, " + version + " (default 2400); 0 poses as a host too old for VST 2",
              version, [&](const std::string& v) {
                if (!WholeNumber(v, 0, 2147483647L, number)) return false;
                return o.settings.version = static_cast<VstIntPtr>(number), true;
              });

  line.section("Streaming plug-ins (Quorvin FX, Quorvin Instrument)");
  // The address is parsed into a local first, so o.unit holds a value only when a good one was
  // given. That presence is what the check against --wait-for-unit looks at.
  line.option("--unit", "A",
              "stream to the unit at IPv4 address A: the host puts it into the plug-in's current program as its "
              "manual address, as a person types it into the editor; the run fails if no audio comes back, and "
              "names the unit's refusal of the host's rate or block size",
              "the IPv4 address of one unit, such as 127.0.0.2", [&](const std::string& v) {
                std::uint32_t address = 0;
                if (!testbedcli::UnicastAddress(v, address)) return false;
                return o.unit = address, true;
              });
  line.option("--wait-for-unit", "S",
              "before the run, idle the plug-in (as a host with an open project does) until it has chosen a unit "
              "it found on the network, at most S seconds (more than 0, at most 86400); fails if it chose none",
              "seconds, more than 0 and at most 86400", [&](const std::string& v) {
                // FiniteNumber() has to come first: a NaN would pass both comparisons, since each
                // is false for it. 0 is refused here and 86400 accepted.
                if (!FiniteNumber(v, decimal) || decimal <= 0.0 || decimal > kMaxSeconds) return false;
                return o.waitForUnit = decimal, true;
              });
  line.flag("--scripted-discovery", o.scriptedDiscovery,
            "plug-ins discover units on an empty scripted network instead of through Avahi: no network is "
            "browsed, units are reached by address");
  // The comparison needs output to look at, so this option alone is enough to ask for a run.
  line.option("--expect-gain", "G",
              "run the input and compare the output with G x the input delayed by the plug-in's initial delay: "
              "print the latency, the blocks that differ and the largest difference; the run fails unless the "
              "output is exactly that (a NaN anywhere is a difference) and something was compared",
              "a finite number", [&](const std::string& v) {
                if (!FiniteNumber(v, decimal)) return false;
                return o.expectedGain = static_cast<float>(decimal), o.run = true;  // comparing needs a run
              });

  line.section("Chunks and the editor");
  // Neither chunk option sets o.run: a chunk can be restored or saved without processing any
  // audio.
  line.option("--set-chunk", "F", "restore the plug-in's chunk from the file F before the run", "a file name",
              [&](const std::string& v) { return o.setChunk = v, !v.empty(); });
  line.option("--get-chunk", "F", "save the plug-in's chunk to the file F after the run", "a file name",
              [&](const std::string& v) { return o.getChunk = v, !v.empty(); });
  // One flag for both directions, so --set-chunk and --get-chunk cannot differ in kind within one
  // call.
  line.flag("--preset", o.preset, "the chunks are one program's (a preset), not the whole bank");
  line.flag("--list", o.list, "print the plug-in's names, parameters and programs");
  line.flag("--editor", o.editor,
            "open the editor on a parent window of the host's (an X window on $DISPLAY, or the platform's "
            "headless window without one), idle it and close it; the run fails if it did not open, and a "
            "plug-in whose editor needs a display is refused without one");
  // Unlike --wait-for-unit this accepts 0, so a test for the option has to ask whether o.x11Editor
  // has a value, not whether it is above 0.
  line.option("--x11-editor", "S",
              "open the editor in an X window of the host's own on $DISPLAY, as a Linux host does (idle calls "
              "only, the platform's queue never pumped), until the window is closed or S seconds (0 to 86400) "
              "passed; with audio to run, the audio plays in real time on an audio thread of its own meanwhile, "
              "so the editor's lights and meters move, and the window closes when it is done or when the person "
              "closes it (the audio then stops); when the S seconds pass first, the window closes and the audio "
              "plays on to its end",
              "seconds, from 0 to 86400", [&](const std::string& v) {
                if (!FiniteNumber(v, decimal) || decimal < 0.0 || decimal > kMaxSeconds) return false;
                return o.x11Editor = decimal, true;
              });

  // A value here means that reading the line already settled the exit status, and the checks below
  // are skipped; an empty result means carry on.
  if (const std::optional<int> end = line.read(arguments)) {
    status = *end;
    return std::nullopt;
  }
  // What needs the whole line: the plug-in, and options that ask for two things at once.
  std::string problem = AudioInputRule::clash(!o.inFile.empty(), o.signalGiven, o.rateGiven, o.framesGiven);
  // From here on a later finding replaces an earlier one, so just one problem is reported, and a
  // missing plug-in outranks the others. With a block of 128, a piece of 256 is refused and one of
  // 128 passes.
  if (o.piece > o.block)
    problem = "bad value for --piece: \"" + std::to_string(o.piece) + "\" (" + frames + "the block, " +
              std::to_string(o.block) + ")";
  // The same check for both output files. A float format with a .flac name is the typical clash,
  // as FLAC stores whole-number samples. Without a file name or an explicit format there is
  // nothing to compare. If both files clash, --write-input is the one named.
  for (const auto& [option, file] : {std::pair{"--out", o.outFile}, std::pair{"--write-input", o.inputCopy}}) {
    const SoundFileKind kind(file);
    if (!file.empty() && o.outFormat && !kind.holds(*o.outFormat))
      problem = std::string("--out-format ") + SoundFileKind::formatName(*o.outFormat) + " and " + option + " " + file +
                " exclude each other: a " + kind.name() + " file holds " + kind.formatsHeld() + " samples";
  }
  // Both are asked by presence, not by value, so any accepted address together with any accepted
  // wait is refused.
  if (o.unit && o.waitForUnit)
    problem = "--unit and --wait-for-unit exclude each other: one names the unit, the other waits for one found";
  if (o.plugin.empty()) problem = "no plug-in module given: the first argument is the plug-in (PLUGIN.so)";
  if (!problem.empty()) {
    // refuse() supplies the status to exit with, so refusals found here and those found by
    // line.read() reach the caller in the same way.
    status = line.refuse(problem);
    return std::nullopt;
  }
  return o;
}

}  // namespace vsthost
