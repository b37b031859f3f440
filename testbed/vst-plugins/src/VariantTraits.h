#pragma once
// The identity and shape of each test plug-in variant. Every variant is the same
// source compiled with one definition TEST_PLUGIN_VARIANT_<NAME>; a new variant adds
// its block here and, where it behaves differently, a trait TestPlugin.cpp reads.
#include "vst/vst24.h"

struct VariantTraits {
  VstInt32 uniqueId;
  const char* effectName;
  const char* productName;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  const char* vendor = "TestVendor";
  bool replacing = true;
  bool chunks = true;
  int chunkSize = 0;  // a bank chunk padded to this size when non-zero
  bool synth = false;
  bool canMono = false;
  bool muteParam = false;  // a second parameter "Mute", a switch
  bool editor = false;
  bool guiEditor = false;    // an editor of the toolkit whose button switches "Mute"
  bool wantsMidi = false;    // asks for MIDI when opened
  int transpose = 0;         // sends its notes on to its host this many semitones higher
  bool idleInOpen = false;   // calls audioMasterIdle when opened
  bool hangInOpen = false;   // never returns from effOpen
  bool crashInMain = false;  // SIGSEGV inside the entry point
  bool crashInResume = false;
  int throwInProcessAfter = 0;  // blocks processed before every later one throws; 0: never
  bool crashInProcess = false;  // dereferences null in processReplacing
  bool nullMain = false;        // the entry point answers null
  bool badMagic = false;
  bool strict = false;     // counts its host's protocol breaches (TestPluginTrace) and keeps
                           // nothing else of the trace while processing, which any thread may do
  bool crossfeed = false;  // output c also carries input c + 1 (the last carries input 0)
  // Inside every block: a begin edit, its gain automated to the next step of a ramp, an end
  // edit, a display update and a window size request, as some plug-ins do from processing.
  bool automateInProcess = false;
  int numPrograms = 3;
  // Throws std::out_of_range when asked about a program or parameter it does not report, as
  // some real plug-ins do.
  bool throwsOnUnknownIndex = false;
  // Fixes its buffer at creation from the block size its host answers then, and keeps it
  // whatever block size it is told later, as some convolutions and effect suites do: each
  // output carries its input less the mean of the buffer's inputs (the last of them, one
  // buffer long) at the end of the call. So what it plays depends on the block size it was
  // made with and on the frames of every call.
  bool fixedBlock = false;
  // Selects a program on its own when asked (kTestProgramIndex) and says so with a display
  // update, as plug-ins whose editors have a program menu do.
  bool selfProgram = false;
  // Plays its output this many frames late and reports it as its initial delay, as a
  // look-ahead limiter or a linear-phase filter does.
  int delayFrames = 0;
};

#if defined(TEST_PLUGIN_VARIANT_GAIN)
inline constexpr VariantTraits kVariant{CCONST('P', 'g', 'G', 'n'), "Pelorin Test Gain", "Test Gain", 2, 2,
                                        "Pelorin Testbed"};
#elif defined(TEST_PLUGIN_VARIANT_INSTRUMENT)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'I', 'n'),
                                        .effectName = "TestSynth",
                                        .productName = "Test Synth",
                                        .numInputs = 0,
                                        .numOutputs = 2,
                                        .chunkSize = 1000,
                                        .synth = true};
#elif defined(TEST_PLUGIN_VARIANT_MIDI_EFFECT)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'M', 'x'),
                                        .effectName = "TestMidiFx",
                                        .productName = "Test Midi Fx",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .wantsMidi = true,
                                        .transpose = 12};
#elif defined(TEST_PLUGIN_VARIANT_MANY_OUTPUTS)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', '1', '6'),
                                        .effectName = "TestSixOut",
                                        .productName = "Test Six Out",
                                        .numInputs = 1,
                                        .numOutputs = 6};
#elif defined(TEST_PLUGIN_VARIANT_ACCUMULATING)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'A', 'c'),
                                        .effectName = "TestAccumulate",
                                        .productName = "Test Accumulate",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .replacing = false,
                                        .chunks = false,
                                        .canMono = true,
                                        .muteParam = true};
#elif defined(TEST_PLUGIN_VARIANT_EDITOR)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'E', 'd'),
                                        .effectName = "TestEditor",
                                        .productName = "Test Editor",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .editor = true};
#elif defined(TEST_PLUGIN_VARIANT_GUI_EDITOR)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'G', 'e'),
                                        .effectName = "TestGuiEditor",
                                        .productName = "Test Gui Editor",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .muteParam = true,
                                        .guiEditor = true};
#elif defined(TEST_PLUGIN_VARIANT_NO_ID)
inline constexpr VariantTraits kVariant{
    .uniqueId = 0, .effectName = "TestNoId", .productName = "Test No Id", .numInputs = 2, .numOutputs = 2};
#elif defined(TEST_PLUGIN_VARIANT_LONG_NAMES)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'L', 'n'),
                                        .effectName = "Long/Name Plug-In 1234567890ab",
                                        .productName = "Long Names",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .vendor = "A Vendor With A Long Name 1234"};
#elif defined(TEST_PLUGIN_VARIANT_EMPTY_NAME)
inline constexpr VariantTraits kVariant{
    .uniqueId = CCONST('P', 'g', 'E', 'n'), .effectName = "", .productName = "", .numInputs = 2, .numOutputs = 2};
#elif defined(TEST_PLUGIN_VARIANT_BAD_MAGIC)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'B', 'm'),
                                        .effectName = "TestBadMagic",
                                        .productName = "Test Bad Magic",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .badMagic = true};
#elif defined(TEST_PLUGIN_VARIANT_NULL_MAIN)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'N', 'm'),
                                        .effectName = "TestNullMain",
                                        .productName = "Test Null Main",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .nullMain = true};
#elif defined(TEST_PLUGIN_VARIANT_CRASH_MAIN)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'C', 'm'),
                                        .effectName = "TestCrashMain",
                                        .productName = "Test Crash Main",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .crashInMain = true};
#elif defined(TEST_PLUGIN_VARIANT_CRASH_RESUME)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'C', 'r'),
                                        .effectName = "TestCrashResume",
                                        .productName = "Test Crash Resume",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .crashInResume = true};
#elif defined(TEST_PLUGIN_VARIANT_THROW_PROCESS)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'T', 'p'),
                                        .effectName = "TestThrowProcess",
                                        .productName = "Test Throw Process",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .throwInProcessAfter = 8};
#elif defined(TEST_PLUGIN_VARIANT_CRASH_PROCESS)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'C', 'p'),
                                        .effectName = "TestCrashProcess",
                                        .productName = "Test Crash Process",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .crashInProcess = true};
#elif defined(TEST_PLUGIN_VARIANT_HANG)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'H', 'g'),
                                        .effectName = "TestHang",
                                        .productName = "Test Hang",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .hangInOpen = true};
#elif defined(TEST_PLUGIN_VARIANT_IDLE_CALLER)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'I', 'c'),
                                        .effectName = "TestIdleCaller",
                                        .productName = "Test Idle Caller",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .idleInOpen = true};
#elif defined(TEST_PLUGIN_VARIANT_EXCEPTION_ID)
// The uniqueID whose little-endian bytes spell "UA07".
inline constexpr VariantTraits kVariant{.uniqueId = 0x37304155,
                                        .effectName = "TestUA07",
                                        .productName = "Test UA07",
                                        .numInputs = 0,
                                        .numOutputs = 2,
                                        .chunkSize = 1000,
                                        .synth = true};
#elif defined(TEST_PLUGIN_VARIANT_STRICT)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'S', 't'),
                                        .effectName = "TestStrict",
                                        .productName = "Test Strict",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .strict = true};
#elif defined(TEST_PLUGIN_VARIANT_WIDE)
// More channels than any RTAS layout, each output fed from the next input as well.
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'W', 'd'),
                                        .effectName = "TestWide",
                                        .productName = "Test Wide",
                                        .numInputs = 64,
                                        .numOutputs = 64,
                                        .strict = true,
                                        .crossfeed = true};
#elif defined(TEST_PLUGIN_VARIANT_AUTOMATING)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'A', 'u'),
                                        .effectName = "TestAutomating",
                                        .productName = "Test Automating",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .automateInProcess = true};
#elif defined(TEST_PLUGIN_VARIANT_NO_PROGRAMS)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'N', 'p'),
                                        .effectName = "TestNoPrograms",
                                        .productName = "Test No Programs",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .chunks = false,
                                        .numPrograms = 0,
                                        .throwsOnUnknownIndex = true};
#elif defined(TEST_PLUGIN_VARIANT_FIXED_BLOCK)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'F', 'b'),
                                        .effectName = "TestFixedBlock",
                                        .productName = "Test Fixed Block",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .fixedBlock = true};
#elif defined(TEST_PLUGIN_VARIANT_SELF_PROGRAM)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'S', 'p'),
                                        .effectName = "TestSelfProgram",
                                        .productName = "Test Self Program",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .chunks = false,
                                        .selfProgram = true};
#elif defined(TEST_PLUGIN_VARIANT_DELAY)
inline constexpr VariantTraits kVariant{.uniqueId = CCONST('P', 'g', 'D', 'l'),
                                        .effectName = "TestDelay",
                                        .productName = "Test Delay",
                                        .numInputs = 2,
                                        .numOutputs = 2,
                                        .delayFrames = 1000};
#else
#error "define one TEST_PLUGIN_VARIANT_<NAME>"
#endif
