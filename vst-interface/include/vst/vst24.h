// Our own declaration of the VST 2.4 plug-in interface: records, opcodes and
// flags with the published numbers and the x86_64 layout hosts expect.
//
// Records use natural alignment, which on x86_64 equals the 8-byte packing the
// interface asks for; the static_asserts below pin every size.
#pragma once

#include <cstddef>
#include <cstdint>

using VstInt16 = std::int16_t;
using VstInt32 = std::int32_t;
using VstInt64 = std::int64_t;
using VstIntPtr = std::intptr_t;

// Four-character code as the interface builds it, first character most significant.
constexpr VstInt32 CCONST(char a, char b, char c, char d) {
  // The cast to unsigned char comes first because plain char is signed on x86_64: a character of
  // 0x80 or more would sign-extend and its ones would overwrite the higher bytes in the OR.
  // Shifting as uint32 keeps a high first character from overflowing a signed int.
  return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// Comes to 0x56737450, from 0x56, 0x73, 0x74 and 0x50.
inline constexpr VstInt32 kEffectMagic = CCONST('V', 's', 't', 'P');
// Version 2.4 in the decimal form that effGetVstVersion and audioMasterVersion answer with.
inline constexpr VstInt32 kVstVersion = 2400;

// ---------------------------------------------------------------------------
// Entry points and the effect record

struct AEffect;

using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// The function a plug-in exports as "VSTPluginMain" (and "main").
using PluginEntryProc = AEffect* (*)(audioMasterCallback audioMaster);

// Host and plug-in are built separately and read this record by offset, so a field moved, resized
// or inserted breaks the other side even though both still compile.
struct AEffect {
  VstInt32 magic;  // kEffectMagic
  // One function serves every effect opcode; what index, value, ptr and opt mean depends on the
  // opcode. The result is pointer-sized because some calls hand back more than an int32.
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // accumulating; unused by 2.4 hosts
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  // Parameter indices passed to setParameter and getParameter run from 0 to numParams - 1.
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  VstInt32 flags;    // effFlags*
  // Starts at 64, not 60: flags ends at 60 and four bytes of padding align this pointer-sized
  // word.
  VstIntPtr resvd1;  // the host's own word
  VstIntPtr resvd2;
  // Latency in sample frames, which a host uses to line this plug-in up with other tracks.
  VstInt32 initialDelay;
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  // The callbacks receive nothing but the AEffect pointer, so this is how a plug-in gets from a
  // call back to its own instance.
  void* object;  // the plug-in's own object
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  // Overwrites the output buffers, where process adds to them; announced by effFlagsCanReplacing.
  AEffectProcessProc processReplacing;
  // The same for 64-bit samples; to be called only if effFlagsCanDoubleReplacing is set.
  AEffectProcessDoubleProc processDoubleReplacing;
  // Fills the record from offset 136 to 192. A field added at the end has to be taken out of these
  // bytes.
  char future[56];
};

// Effect opcodes: host -> plug-in dispatcher.
enum AEffectOpcodes : VstInt32 {
  // The numbers are written out because they are the binary contract: deprecated entries keep
  // theirs, and a new one must not shift the rest.
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effGetVu = 9,  // deprecated
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  // Switches processing by value: 1 resumes, 0 suspends.
  effMainsChanged = 12,
  // ptr is an ERect**: the plug-in stores the address of a record it owns, which therefore has to
  // outlive the call.
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditDraw = 16,   // deprecated
  effEditMouse = 17,  // deprecated
  effEditKey = 18,    // deprecated
  effEditIdle = 19,
  effEditTop = 20,    // deprecated
  effEditSleep = 21,  // deprecated
  effIdentify = 22,   // deprecated
  // ptr is a void** that receives the address of the plug-in's data, and the return value is its
  // size in bytes. The index picks the bank (0) or the current program (1).
  effGetChunk = 23,
  // The reverse direction: ptr is the data itself and value its size in bytes.
  effSetChunk = 24,
  // ptr is a VstEvents*, sent ahead of the process call for the block its deltaFrames count into.
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetNumProgramCategories = 28,  // deprecated
  effGetProgramNameIndexed = 29,
  effCopyProgram = 30,    // deprecated
  effConnectInput = 31,   // deprecated
  effConnectOutput = 32,  // deprecated
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effGetCurrentPosition = 36,    // deprecated
  effGetDestinationBuffer = 37,  // deprecated
  effOfflineNotify = 38,
  effOfflinePrepare = 39,
  effOfflineRun = 40,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  effSetBlockSizeAndSampleRate = 43,  // deprecated
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetErrorText = 46,  // deprecated
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  // ptr is a text naming a capability; 1 means yes, -1 no and 0 not known.
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,             // deprecated
  effGetIcon = 54,          // deprecated
  effSetViewPosition = 55,  // deprecated
  effGetParameterProperties = 56,
  effKeysRequired = 57,  // deprecated
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63,
  effGetMidiProgramCategory = 64,
  effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  // Called repeatedly to list the plug-ins in a shell: ptr receives a name, the result is its
  // unique ID, and 0 ends the list.
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetPanLaw = 74,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Host opcodes: plug-in -> audioMaster callback. 5 is unassigned.
enum AudioMasterOpcodes : VstInt32 {
  // A number space of its own, overlapping the effect opcodes: 0 is effOpen towards the plug-in
  // but audioMasterAutomate towards the host, so the direction of the call decides.
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,  // deprecated
  audioMasterWantMidi = 6,      // deprecated
  // The result is a VstTimeInfo* cast to VstIntPtr, owned by the host. It can be null, so test it
  // before reading.
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterSetTime = 9,                       // deprecated
  audioMasterTempoAt = 10,                      // deprecated
  audioMasterGetNumAutomatableParameters = 11,  // deprecated
  audioMasterGetParameterQuantization = 12,     // deprecated
  // Tells the host that fields of AEffect such as initialDelay or the channel counts have changed,
  // since it may have read them earlier.
  audioMasterIOChanged = 13,
  audioMasterNeedIdle = 14,  // deprecated
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetPreviousPlug = 20,          // deprecated
  audioMasterGetNextPlug = 21,              // deprecated
  audioMasterWillReplaceOrAccumulate = 22,  // deprecated
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterOfflineStart = 25,
  audioMasterOfflineRead = 26,
  audioMasterOfflineWrite = 27,
  audioMasterOfflineGetCurrentPass = 28,
  audioMasterOfflineGetCurrentMetaPass = 29,
  audioMasterSetOutputSampleRate = 30,          // deprecated
  audioMasterGetOutputSpeakerArrangement = 31,  // deprecated
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterSetIcon = 36,  // deprecated
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterOpenWindow = 39,   // deprecated
  audioMasterCloseWindow = 40,  // deprecated
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  // Opens a user's gesture on the parameter in index; audioMasterAutomate calls follow, and
  // audioMasterEndEdit must close it for the same index.
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
  audioMasterOpenFileSelector = 45,
  audioMasterCloseFileSelector = 46,
  audioMasterEditFile = 47,                    // deprecated
  audioMasterGetChunkFile = 48,                // deprecated
  audioMasterGetInputSpeakerArrangement = 49,  // deprecated
};

// Bit sets are plain int32 constants so that they combine freely with the
// int32 fields they live in.

// AEffect::flags
inline constexpr VstInt32 effFlagsHasEditor = 1 << 0;
inline constexpr VstInt32 effFlagsHasClip = 1 << 1;  // deprecated
inline constexpr VstInt32 effFlagsHasVu = 1 << 2;    // deprecated
inline constexpr VstInt32 effFlagsCanMono = 1 << 3;  // deprecated
inline constexpr VstInt32 effFlagsCanReplacing = 1 << 4;
// State is then saved and restored through effGetChunk and effSetChunk instead of parameter by
// parameter.
inline constexpr VstInt32 effFlagsProgramChunks = 1 << 5;
// Bits 6 and 7 are left out. An instrument with an editor and replacing output has 1 + 16 + 256 =
// 273.
inline constexpr VstInt32 effFlagsIsSynth = 1 << 8;
inline constexpr VstInt32 effFlagsNoSoundInStop = 1 << 9;
inline constexpr VstInt32 effFlagsExtIsAsync = 1 << 10;    // deprecated
inline constexpr VstInt32 effFlagsExtHasBuffer = 1 << 11;  // deprecated
inline constexpr VstInt32 effFlagsCanDoubleReplacing = 1 << 12;

// String limits, terminator not counted. Hosts and plug-ins may fill a buffer up
// to the limit without a terminator.
inline constexpr VstInt32 kVstMaxProgNameLen = 24;
// To read such a text whole, use a buffer of at least limit + 1 bytes, zeroed beforehand: 9 here.
inline constexpr VstInt32 kVstMaxParamStrLen = 8;
inline constexpr VstInt32 kVstMaxVendorStrLen = 64;
inline constexpr VstInt32 kVstMaxProductStrLen = 64;
inline constexpr VstInt32 kVstMaxEffectNameLen = 32;
// This and the label limits below, except the file name's, also size arrays inside records, so
// changing one alters a binary layout and trips the asserts at the end.
inline constexpr VstInt32 kVstMaxNameLen = 64;
inline constexpr VstInt32 kVstMaxLabelLen = 64;
inline constexpr VstInt32 kVstMaxShortLabelLen = 8;
inline constexpr VstInt32 kVstMaxCategLabelLen = 24;
inline constexpr VstInt32 kVstMaxFileNameLen = 100;

// ---------------------------------------------------------------------------
// Time information

struct VstTimeInfo {
  // Position and rate have no validity bit; the optional fields that follow are meaningful only if
  // their bit in flags is set.
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  // Counted in quarter notes: at 120 beats a minute and 48000 Hz it grows by 1 every 24000
  // samples.
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  // Numerator and denominator share one bit, kVstTimeSigValid, as the two cycle positions share
  // kVstCyclePosValid.
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;
  // Distance to the nearest MIDI clock, 24 of them to a quarter note; it may be negative.
  VstInt32 samplesToNextClock;
  VstInt32 flags;
};

// VstTimeInfo::flags; the "Valid" bits double as the request filter of audioMasterGetTime.
inline constexpr VstInt32 kVstTransportChanged = 1 << 0;
inline constexpr VstInt32 kVstTransportPlaying = 1 << 1;
inline constexpr VstInt32 kVstTransportCycleActive = 1 << 2;
inline constexpr VstInt32 kVstTransportRecording = 1 << 3;
inline constexpr VstInt32 kVstAutomationWriting = 1 << 6;
inline constexpr VstInt32 kVstAutomationReading = 1 << 7;
// From here to bit 15 the bits say which fields are filled; the lower ones give the transport and
// automation state. Asking for position and tempo takes 512 + 1024 = 1536.
inline constexpr VstInt32 kVstNanosValid = 1 << 8;
inline constexpr VstInt32 kVstPpqPosValid = 1 << 9;
inline constexpr VstInt32 kVstTempoValid = 1 << 10;
inline constexpr VstInt32 kVstBarsValid = 1 << 11;
inline constexpr VstInt32 kVstCyclePosValid = 1 << 12;
inline constexpr VstInt32 kVstTimeSigValid = 1 << 13;
inline constexpr VstInt32 kVstSmpteValid = 1 << 14;
inline constexpr VstInt32 kVstClockValid = 1 << 15;

// ---------------------------------------------------------------------------
// Events

enum VstEventTypes : VstInt32 {
  kVstMidiType = 1,
  kVstSysExType = 6,
};

// The common view of an event: the MIDI and SysEx records begin with the same four int32 fields,
// so a receiver reads type first and then casts to the matching record.
struct VstEvent {
  VstInt32 type;
  VstInt32 byteSize;
  // Offset in sample frames from the start of the block about to be processed.
  VstInt32 deltaFrames;
  VstInt32 flags;
  char data[16];
};

// The same size as VstEvent: the 16 bytes after the common head replace its data array.
struct VstMidiEvent {
  VstInt32 type;  // kVstMidiType
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;  // kVstMidiEventIsRealtime
  VstInt32 noteLength;
  VstInt32 noteOffset;
  // Plain char is signed here, so a note-on status of 0x90 reads as -112; convert to unsigned char
  // before comparing or masking.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

inline constexpr VstInt32 kVstMidiEventIsRealtime = 1 << 0;

// Larger than VstEvent on 64-bit platforms because of the pointer.
struct VstMidiSysexEvent {
  VstInt32 type;  // kVstSysExType
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 dumpBytes;
  VstIntPtr resvd1;
  // Points outside the record, with dumpBytes giving the length. Copying the record copies just
  // the pointer, so an event kept for later needs its own copy of the bytes.
  char* sysexDump;
  VstIntPtr resvd2;
};

// Variable length: numEvents pointers follow; hosts allocate room for more than two.
struct VstEvents {
  // Room for n events takes 16 + 8 * n bytes: 56 for five, while sizeof covers two.
  VstInt32 numEvents;
  VstIntPtr reserved;
  // Pointers, not records in a row, so events of different sizes can stand in one list.
  VstEvent* events[2];
};

// ---------------------------------------------------------------------------
// Editor

struct ERect {
  // Edges, not a size: the width is right - left and the height bottom - top. Mind the order, top
  // before left.
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};

// Six bytes of fields, rounded up to 8 by the alignment of the int32.
struct VstKeyCode {
  VstInt32 character;
  unsigned char virt;      // VstVirtualKey
  unsigned char modifier;  // MODIFIER_* bits
};

// Numbered without gaps from 1 to 57, which leaves 0 for no virtual key and fits the single byte
// of VstKeyCode::virt. An entry inserted midway would renumber those after it. The number pad
// digits are consecutive, so digit n is VKEY_NUMPAD0 + n: 5 gives 24 + 5 = 29.
enum VstVirtualKey : VstInt32 {
  VKEY_BACK = 1,
  VKEY_TAB,
  VKEY_CLEAR,
  VKEY_RETURN,
  VKEY_PAUSE,
  VKEY_ESCAPE,
  VKEY_SPACE,
  VKEY_NEXT,
  VKEY_END,
  VKEY_HOME,
  VKEY_LEFT,
  VKEY_UP,
  VKEY_RIGHT,
  VKEY_DOWN,
  VKEY_PAGEUP,
  VKEY_PAGEDOWN,
  VKEY_SELECT,
  VKEY_PRINT,
  VKEY_ENTER,
  VKEY_SNAPSHOT,
  VKEY_INSERT,
  VKEY_DELETE,
  VKEY_HELP,
  VKEY_NUMPAD0,
  VKEY_NUMPAD1,
  VKEY_NUMPAD2,
  VKEY_NUMPAD3,
  VKEY_NUMPAD4,
  VKEY_NUMPAD5,
  VKEY_NUMPAD6,
  VKEY_NUMPAD7,
  VKEY_NUMPAD8,
  VKEY_NUMPAD9,
  VKEY_MULTIPLY,
  VKEY_ADD,
  VKEY_SEPARATOR,
  VKEY_SUBTRACT,
  VKEY_DECIMAL,
  VKEY_DIVIDE,
  VKEY_F1,
  VKEY_F2,
  VKEY_F3,
  VKEY_F4,
  VKEY_F5,
  VKEY_F6,
  VKEY_F7,
  VKEY_F8,
  VKEY_F9,
  VKEY_F10,
  VKEY_F11,
  VKEY_F12,
  VKEY_NUMLOCK,
  VKEY_SCROLL,
  VKEY_SHIFT,
  VKEY_CONTROL,
  VKEY_ALT,
  VKEY_EQUALS,
};

// VstKeyCode::modifier
inline constexpr VstInt32 MODIFIER_SHIFT = 1 << 0;
inline constexpr VstInt32 MODIFIER_ALTERNATE = 1 << 1;
inline constexpr VstInt32 MODIFIER_COMMAND = 1 << 2;
inline constexpr VstInt32 MODIFIER_CONTROL = 1 << 3;

// ---------------------------------------------------------------------------
// Pins, parameters, speakers

struct VstPinProperties {
  // This record and the ones below hold their texts inline, so they can be copied whole, with no
  // pointer to keep alive.
  char label[kVstMaxLabelLen];
  VstInt32 flags;            // kVstPin*
  VstInt32 arrangementType;  // VstSpeakerArrangementType
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};

inline constexpr VstInt32 kVstPinIsActive = 1 << 0;
inline constexpr VstInt32 kVstPinIsStereo = 1 << 1;
inline constexpr VstInt32 kVstPinUseSpeaker = 1 << 2;

// The flags say which groups of fields count: the float steps, the integer range, the integer
// steps, the display index or the category. A reader has to test the bit before using a group.
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[kVstMaxLabelLen];
  VstInt32 flags;  // kVstParameter*
  VstInt32 minInteger;
  VstInt32 maxInteger;
  VstInt32 stepInteger;
  VstInt32 largeStepInteger;
  char shortLabel[kVstMaxShortLabelLen];
  VstInt16 displayIndex;
  VstInt16 category;
  VstInt16 numParametersInCategory;
  VstInt16 reserved;
  char categoryLabel[kVstMaxCategLabelLen];
  char future[16];
};

inline constexpr VstInt32 kVstParameterIsSwitch = 1 << 0;
inline constexpr VstInt32 kVstParameterUsesIntegerMinMax = 1 << 1;
inline constexpr VstInt32 kVstParameterUsesFloatStep = 1 << 2;
inline constexpr VstInt32 kVstParameterUsesIntStep = 1 << 3;
inline constexpr VstInt32 kVstParameterSupportsDisplayIndex = 1 << 4;
inline constexpr VstInt32 kVstParameterSupportsDisplayCategory = 1 << 5;
inline constexpr VstInt32 kVstParameterCanRamp = 1 << 6;

// The stride of the speakers array in VstSpeakerArrangement: 16 + 64 + 4 + 28 = 112 bytes.
struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[kVstMaxNameLen];
  VstInt32 type;
  char future[28];
};

// Variable length: numChannels speakers follow the 8-byte head; the declared
// eight are the minimum a host allocates.
struct VstSpeakerArrangement {
  VstInt32 type;  // VstSpeakerArrangementType
  // Sets the real length: n speakers take 8 + 112 * n bytes, so ten need 1128 while sizeof gives
  // 904. Copying by sizeof would cut such a record short.
  VstInt32 numChannels;
  VstSpeakerProperties speakers[8];
};

// Signed on purpose, as two values lie below zero. From mono on the numbers follow from position,
// so the order is part of the interface.
enum VstSpeakerArrangementType : VstInt32 {
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo,
  kSpeakerArrStereoSurround,
  kSpeakerArrStereoCenter,
  kSpeakerArrStereoSide,
  kSpeakerArrStereoCLfe,
  kSpeakerArr30Cine,
  kSpeakerArr30Music,
  kSpeakerArr31Cine,
  kSpeakerArr31Music,
  kSpeakerArr40Cine,
  kSpeakerArr40Music,
  kSpeakerArr41Cine,
  kSpeakerArr41Music,
  kSpeakerArr50,
  kSpeakerArr51,
  kSpeakerArr60Cine,
  kSpeakerArr60Music,
  kSpeakerArr61Cine,
  kSpeakerArr61Music,
  kSpeakerArr70Cine,
  kSpeakerArr70Music,
  kSpeakerArr71Cine,
  kSpeakerArr71Music,
  kSpeakerArr80Cine,
  kSpeakerArr80Music,
  kSpeakerArr81Cine,
  kSpeakerArr81Music,
  kSpeakerArr102,
  // Comes to 29, counting the layouts from mono upwards and not the two negative values.
  kNumSpeakerArr,
};

// ---------------------------------------------------------------------------
// Plug-in and host properties

enum VstPlugCategory : VstInt32 {
  kPlugCategUnknown = 0,
  kPlugCategEffect,
  kPlugCategSynth,
  kPlugCategAnalysis,
  kPlugCategMastering,
  kPlugCategSpacializer,
  kPlugCategRoomFx,
  kPlugSurroundFx,
  kPlugCategRestoration,
  kPlugCategOfflineProcess,
  kPlugCategShell,
  kPlugCategGenerator,
  // A bound, not a category: 12, one past kPlugCategGenerator.
  kPlugCategMaxCount,
};

// Answers to audioMasterGetCurrentProcessLevel.
enum VstProcessLevels : VstInt32 {
  // Zero stands for unknown, so a host that returns a bare 0 to an opcode it does not handle is
  // read correctly.
  kVstProcessLevelUnknown = 0,
  kVstProcessLevelUser,
  kVstProcessLevelRealtime,
  kVstProcessLevelPrefetch,
  kVstProcessLevelOffline,
};

// Answers to audioMasterGetAutomationState.
enum VstAutomationStates : VstInt32 {
  // Here too 0 is the answer of a host without support, distinct from automation that exists but
  // is off.
  kVstAutomationUnsupported = 0,
  kVstAutomationOff,
  kVstAutomationRead,
  kVstAutomationWrite,
  kVstAutomationReadWrite,
};

// Value of effSetProcessPrecision.
enum VstProcessPrecision : VstInt32 {
  // Zero is the 32-bit path, processReplacing; 64-bit goes with processDoubleReplacing.
  kVstProcessPrecision32 = 0,
  kVstProcessPrecision64,
};

// ---------------------------------------------------------------------------
// MIDI programs (effGetMidiProgramName and relatives)

struct MidiProgramName {
  // Set by the caller to say which program is asked about; the plug-in fills in the rest.
  VstInt32 thisProgramIndex;
  char name[kVstMaxNameLen];
  char midiProgram;
  char midiBankMsb;
  char midiBankLsb;
  char reserved;
  // Index of a MidiProgramCategory, or -1 for none.
  VstInt32 parentCategoryIndex;
  VstInt32 flags;  // kMidiIsOmni
};

inline constexpr VstInt32 kMidiIsOmni = 1;

// Categories form a tree through parentCategoryIndex, which refers to another record of this type.
struct MidiProgramCategory {
  VstInt32 thisCategoryIndex;
  char name[kVstMaxNameLen];
  VstInt32 parentCategoryIndex;
  VstInt32 flags;
};

// Asked for one key of one program, so both indices are input and keyName is the answer.
struct MidiKeyName {
  VstInt32 thisProgramIndex;
  VstInt32 thisKeyNumber;
  char keyName[kVstMaxNameLen];
  VstInt32 reserved;
  VstInt32 flags;
};

// ---------------------------------------------------------------------------
// Records of the remaining calls

// effProcessVarIo
struct VstVariableIo {
  float** inputs;
  float** outputs;
  VstInt32 numSamplesInput;
  VstInt32 numSamplesOutput;
  // The counts above say what is offered; through these two pointers the plug-in reports what it
  // used and produced, which may be less.
  VstInt32* numSamplesInputProcessed;
  VstInt32* numSamplesOutputProcessed;
};

// effBeginLoadBank, effBeginLoadProgram
struct VstPatchChunkInfo {
  // The identity and version fields let a plug-in turn down a bank or program before its data
  // reaches effSetChunk.
  VstInt32 version;
  VstInt32 pluginUniqueID;
  VstInt32 pluginVersion;
  VstInt32 numElements;
  char future[48];
};

// Passed through by pointer only; nothing here reads their contents.
struct VstAudioFile;
// Incomplete types: pointers to them compile, while sizeof or a member access does not.
struct VstOfflineTask;
struct VstFileSelect;
struct VstWindow;

// ---------------------------------------------------------------------------
// x86_64 layout of the records that cross the host/plug-in boundary

static_assert(sizeof(void*) == 8, "this header describes the 64-bit layout");
static_assert(sizeof(AEffect) == 192);
// Pins the padding after flags; packing to 4 bytes would put this field at 60.
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
// The last function pointer: 128 + 8 + 56 reserved bytes give the 192 above.
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
// Five int32 fields make 20 bytes, 4 of padding follow, then three 8-byte fields: 20 + 4 + 24.
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(sizeof(VstEvents) == 32);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstKeyCode) == 8);
static_assert(sizeof(VstPinProperties) == 128);
// 12 for the floats, 64 label, 20 integers, 8 short label, 8 for the int16 fields, 24 category
// label, 16 reserved.
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * sizeof(VstSpeakerProperties));
static_assert(sizeof(MidiProgramName) == 80);
// No member needs more than 4-byte alignment, so the size stays 76 and is not rounded up to 80.
static_assert(sizeof(MidiProgramCategory) == 76);
static_assert(sizeof(MidiKeyName) == 80);
static_assert(sizeof(VstVariableIo) == 40);
static_assert(sizeof(VstPatchChunkInfo) == 64);
