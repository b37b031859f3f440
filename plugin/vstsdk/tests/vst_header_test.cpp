// Layouts and numbers of our VST 2.4 header that the rest of the system relies on.
#include "vst/vst24.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

namespace {

// VstTimeInfo travels whole inside every streaming datagram (bytes 16 to 103).
static_assert(offsetof(VstTimeInfo, samplePos) == 0);
// The eight 8-byte fields fill bytes 0 to 63 without gaps, so a changed type or order moves
// everything behind it and fails one of these checks at compile time.
static_assert(offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
// The last 4-byte field ends at 88, which matches the datagram range: 16 + 88 - 1 = 103.
static_assert(offsetof(VstTimeInfo, flags) == 84);

// VstMidiEvent records are copied as they stand into MIDI datagrams.
static_assert(offsetof(VstMidiEvent, byteSize) == 4);
// From here to noteOffset the fields lie 4 bytes apart, so there is no padding whose content could
// leak into or differ between copied records.
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, flags) == 12);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
// The MIDI bytes take 24 to 27. The four fields after them are one byte apart, and the last one
// sits at 31, which rounds the record off at 32 bytes.
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstMidiEvent, reserved1) == 30);
static_assert(offsetof(VstMidiEvent, reserved2) == 31);

// The records a host and a plug-in exchange, in the 64-bit layout.
static_assert(offsetof(AEffect, magic) == 0);
// The magic number needs only 4 bytes, but the function pointer after it is aligned to 8, so bytes
// 4 to 7 are padding. In a 32-bit build the pointer would sit at 4 and this check would fail.
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
// The flags end at 60 and resvd1 starts at 64. The gap of 4 bytes comes from the alignment of a
// pointer-sized field.
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
// No padding is needed here: ioRatio ends at 96, which is already a multiple of 8.
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
// The replacing functions come after the identification fields and not beside the older process
// pointer at 16. A host calls through these offsets, so a shift would make it jump through the
// wrong field.
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
// The host keeps a pointer in resvd1.
static_assert(sizeof(AEffect::resvd1) == sizeof(void*));

// The event count in front is followed by padding up to 8, and the pointer array begins at 16.
// Event number i is therefore found at 16 + 8 * i, so number 2 is at 32.
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
// The byte count at 16 is padded to 24, where the pointer-sized fields begin. The dump itself is
// only pointed to from 32, so copying this record does not copy the message bytes.
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
static_assert(offsetof(VstMidiSysexEvent, resvd1) == 24);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(offsetof(VstMidiSysexEvent, resvd2) == 40);

// The four 16-bit fields run top, left, bottom, right. Code that fills them in the order left, top
// would swap the axes without any compile error.
static_assert(offsetof(ERect, top) == 0 && offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6);
// The two one-byte codes directly follow a 4-byte character field.
static_assert(offsetof(VstKeyCode, virt) == 4 && offsetof(VstKeyCode, modifier) == 5);

// The 64 bytes in front of the flags hold the long label.
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
// The label spans 12 to 75, which again gives 64 bytes before the flags at 76.
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);

// A speaker arrangement is an 8-byte head plus 112 bytes per speaker, names up to 63 characters.
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);
// This size is the stride between speakers. Speaker 9 starts at 8 + 9 * 112 = 1016 and ends at
// 1128, the size of a ten-speaker arrangement.
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(sizeof(VstSpeakerProperties::name) == 64 && kVstMaxNameLen - 1 == 63);
static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);

// One row pairs the header's constant with the literal it must equal. The name is there only to
// identify the row when it fails.
struct Number {
  const char* name;
  VstInt32 inHeader;
  VstInt32 expected;
};

void expectAll(std::initializer_list<Number> numbers) {
  for (const Number& n : numbers) {
    // EXPECT keeps the loop going, so one run reports every wrong number in the list and not just
    // the first.
    EXPECT_EQ(n.inHeader, n.expected) << n.name;
  }
}

TEST(VstHeader, FourCharacterCodesPutTheFirstCharacterInTheHighByte) {
  // The characters fill the word from the top down: V is 0x56, s is 0x73, t is 0x74 and P is 0x50.
  EXPECT_EQ(kEffectMagic, 0x56737450);
  EXPECT_EQ(CCONST('N', 'v', 'E', 'f'), 0x4E764566);
  EXPECT_EQ(CCONST('N', 'o', 'E', 'f'), 0x4E6F4566);
  // High characters must not spill their sign into the other bytes.
  EXPECT_EQ(CCONST('\xff', 'A', 'B', 'C'), static_cast<VstInt32>(0xff414243u));
  // Where char is signed, '\x80' is -128 and widens to 0xFFFFFF80. Combined without masking, it
  // would overwrite the 0x414243 above it. The case before puts the high character in the top
  // byte, which makes the whole result negative, hence the cast there.
  EXPECT_EQ(CCONST('A', 'B', 'C', '\x80'), 0x41424380);
}

// The numbers have gaps, for instance 9 between effGetParamName and effSetSampleRate, so the
// header's enum has to skip them explicitly. Closing a gap would shift each opcode that counts on
// from it.
TEST(VstHeader, EffectOpcodesHaveTheirPublishedNumbers) {
  expectAll({
      {"effOpen", effOpen, 0},
      {"effClose", effClose, 1},
      {"effSetProgram", effSetProgram, 2},
      {"effGetProgram", effGetProgram, 3},
      {"effSetProgramName", effSetProgramName, 4},
      {"effGetProgramName", effGetProgramName, 5},
      {"effGetParamLabel", effGetParamLabel, 6},
      {"effGetParamDisplay", effGetParamDisplay, 7},
      {"effGetParamName", effGetParamName, 8},
      {"effSetSampleRate", effSetSampleRate, 10},
      {"effSetBlockSize", effSetBlockSize, 11},
      {"effMainsChanged", effMainsChanged, 12},
      {"effEditGetRect", effEditGetRect, 13},
      {"effEditOpen", effEditOpen, 14},
      {"effEditClose", effEditClose, 15},
      {"effEditIdle", effEditIdle, 19},
      {"effIdentify", effIdentify, 22},
      {"effGetChunk", effGetChunk, 23},
      {"effSetChunk", effSetChunk, 24},
      {"effProcessEvents", effProcessEvents, 25},
      {"effGetProgramNameIndexed", effGetProgramNameIndexed, 29},
      {"effGetEffectName", effGetEffectName, 45},
      {"effGetVendorString", effGetVendorString, 47},
      {"effIdle", effIdle, 53},
      {"effGetParameterProperties", effGetParameterProperties, 56},
      {"effGetNumMidiOutputChannels", effGetNumMidiOutputChannels, 79},
  });
}

// The host-call tests use the same symbolic names on both sides, so a wrongly numbered opcode
// would pass there. Only the literals here catch it.
TEST(VstHeader, HostOpcodesHaveTheirPublishedNumbers) {
  expectAll({
      {"audioMasterAutomate", audioMasterAutomate, 0},
      {"audioMasterVersion", audioMasterVersion, 1},
      {"audioMasterCurrentId", audioMasterCurrentId, 2},
      {"audioMasterIdle", audioMasterIdle, 3},
      {"audioMasterPinConnected", audioMasterPinConnected, 4},
      {"audioMasterWantMidi", audioMasterWantMidi, 6},
      {"audioMasterGetTime", audioMasterGetTime, 7},
      {"audioMasterProcessEvents", audioMasterProcessEvents, 8},
      {"audioMasterTempoAt", audioMasterTempoAt, 10},
      {"audioMasterNeedIdle", audioMasterNeedIdle, 14},
      {"audioMasterSizeWindow", audioMasterSizeWindow, 15},
      {"audioMasterGetSampleRate", audioMasterGetSampleRate, 16},
      {"audioMasterGetBlockSize", audioMasterGetBlockSize, 17},
      {"audioMasterGetVendorString", audioMasterGetVendorString, 32},
      {"audioMasterGetProductString", audioMasterGetProductString, 33},
      {"audioMasterCanDo", audioMasterCanDo, 37},
      {"audioMasterGetDirectory", audioMasterGetDirectory, 41},
      {"audioMasterUpdateDisplay", audioMasterUpdateDisplay, 42},
      {"audioMasterBeginEdit", audioMasterBeginEdit, 43},
      {"audioMasterEndEdit", audioMasterEndEdit, 44},
  });
}

// Combined masks check several bits in one row: 1536 is 512 + 1024. The time request sets bits 8
// to 14, seven bits for seven names, and gives 0x7f00, the same filter the getTimeInfo case sends
// to the host.
TEST(VstHeader, FlagsAndCodesHaveTheirPublishedValues) {
  expectAll({
      {"effFlagsHasEditor", effFlagsHasEditor, 1},
      {"effFlagsCanMono", effFlagsCanMono, 0x8},
      {"effFlagsCanReplacing", effFlagsCanReplacing, 16},
      {"effFlagsProgramChunks", effFlagsProgramChunks, 32},
      {"effFlagsIsSynth", effFlagsIsSynth, 256},
      {"kVstTransportChanged", kVstTransportChanged, 1},
      {"kVstTransportPlaying", kVstTransportPlaying, 2},
      {"kVstPpqPosValid | kVstTempoValid", kVstPpqPosValid | kVstTempoValid, 1536},
      {"kVstTimeSigValid", kVstTimeSigValid, 8192},
      {"time request nanoseconds to SMPTE",
       kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid |
           kVstSmpteValid,
       0x7f00},
      {"kVstMidiType", kVstMidiType, 1},
      {"kVstSysExType", kVstSysExType, 6},
      {"kVstParameterIsSwitch", kVstParameterIsSwitch, 1},
      {"kVstPinIsActive | kVstPinIsStereo", kVstPinIsActive | kVstPinIsStereo, 3},
      {"kSpeakerArrStereo", kSpeakerArrStereo, 1},
      {"kVstVersion", kVstVersion, 2400},
      {"VKEY_TAB", VKEY_TAB, 2},
      {"VKEY_LEFT", VKEY_LEFT, 11},
      {"VKEY_UP", VKEY_UP, 12},
      {"VKEY_RIGHT", VKEY_RIGHT, 13},
      {"VKEY_DOWN", VKEY_DOWN, 14},
      {"MODIFIER_SHIFT", MODIFIER_SHIFT, 1},
  });
}

}  // namespace
