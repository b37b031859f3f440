#pragma once
// What differs between the effect and the instrument build of the streaming plug-in.
// One source tree; each build picks its trait set at compile time.
#include <cstdint>

#include "vst/vst24.h"

// Every view an editor of either build asks the view factory for after "frame", in the
// order it creates them; each build leaves one of them out (editorViewLeftOut).
inline constexpr const char* kEditorViewNames[] = {"launchButton",
                                                   "multiBankLabel",
                                                   "multiBankMenu",
                                                   "multiPatchLabel",
                                                   "multiPatchMenu",
                                                   "singleBankLabel",
                                                   "singleBankMenu",
                                                   "singlePatchLabel",
                                                   "singlePatchMenu",
                                                   "refreshButton",
                                                   "connectedToLabel",
                                                   "connectedToMenu",
                                                   "latencyLabel",
                                                   "latencyMenu",
                                                   "bufferSizeMismatchLabel",
                                                   "sampleRateMismatchLabel",
                                                   "audioDropoutsLabel",
                                                   "led1",
                                                   "led2",
                                                   "led3",
                                                   "audioDropoutsButton",
                                                   "sendMidiTo",
                                                   "audioIconIn",
                                                   "midiDestination",
                                                   "channelMenuButton",
                                                   "channelMenu",
                                                   "toControl",
                                                   "sourceFx",
                                                   "routingMenuButton",
                                                   "routingMenu",
                                                   "routingMenu2",
                                                   "leftSide",
                                                   "topLeft",
                                                   "topMid",
                                                   "topRight",
                                                   "topRightButton",
                                                   "bottom",
                                                   "audio",
                                                   "receiveAudioFrom",
                                                   "audioChannel",
                                                   "enableAudio",
                                                   "enableAudioButton",
                                                   "logoButton",
                                                   "aboutBox",
                                                   "aboutBoxButton",
                                                   "aboutBoxVersion",
                                                   "manualIP",
                                                   "manualIPCancelButton",
                                                   "manualIPOKButton",
                                                   "manualIPTextEdit"};

struct QuorvinBuildTraits {
  VstInt32 uniqueId;
  VstInt32 numInputs;
  bool isSynth;
  const char* effectName;
  const char* productString;
  const char* inputPinLabel;  // null: no input pins
  const char* outputPinLabel;
  // The module's version record (see QuorvinIdentity.cpp).
  const char* versionName;
  const char* versionDescription;
  // The "Init" record.
  std::uint8_t initRouting;
  std::uint8_t initMidiTarget;
  // Parameter 0 maps 0..1 onto routingSteps destinations, at most maxParameterRouting.
  const char* routingParameterName;
  int routingSteps;
  int maxParameterRouting;
  // Parameter 1 maps 0..1 onto targetSteps targets, at least minParameterTarget.
  const char* targetParameterName;
  int targetSteps;
  int minParameterTarget;
  // Target 0 is sent as 1 for routings from this one on.
  int targetPromotedFromRouting;
  // The effect streams its input and claims its unit channel; the instrument does neither.
  bool sendsAudio;
  bool claimsChannel;
  // On the unit's channels the MIDI target may be the source itself: the editor offers
  // the five-target menu there and shows target 0 as it is.
  bool sourceTargetOnChannels;
  // The one view of kEditorViewNames this build's editor does not create: the effect has
  // no five-target menu, the instrument no audio input picture.
  const char* editorViewLeftOut;
};

inline constexpr QuorvinBuildTraits kEffectBuild{
    .uniqueId = CCONST('Q', 'V', 'F', 'X'),
    .numInputs = 2,
    .isSynth = false,
    .effectName = "Quorvin FX",
    .productString = "Quorvin VST Effect by Oramel Research",
    .inputPinLabel = "Quorvin Effect Input",
    .outputPinLabel = "Quorvin Effect Output",
    .versionName = "Quorvin FX",
    .versionDescription = "Quorvin FX Plug-In",
    .initRouting = 0,
    .initMidiTarget = 1,
    .routingParameterName = "Send Data to",
    .routingSteps = 19,
    .maxParameterRouting = 18,
    .targetParameterName = "MIDI controls",
    .targetSteps = 4,
    .minParameterTarget = 1,
    .targetPromotedFromRouting = 0,
    .sendsAudio = true,
    .claimsChannel = true,
    .sourceTargetOnChannels = false,
    .editorViewLeftOut = "routingMenu",
};

inline constexpr QuorvinBuildTraits kInstrumentBuild{
    .uniqueId = CCONST('Q', 'V', 'I', '2'),
    .numInputs = 0,
    .isSynth = true,
    .effectName = "Quorvin Instrument",
    .productString = "Quorvin VST Instrument by Oramel Research",
    .inputPinLabel = nullptr,
    .outputPinLabel = "Quorvin Instrument Output",
    .versionName = "Quorvin Instrument",
    .versionDescription = "Quorvin VST Instrument Plug-In",
    .initRouting = 19,
    .initMidiTarget = 0,
    .routingParameterName = "Send MIDI to",
    .routingSteps = 20,
    .maxParameterRouting = 19,
    .targetParameterName = "to control",
    .targetSteps = 5,
    .minParameterTarget = 0,
    .targetPromotedFromRouting = 16,
    .sendsAudio = false,
    .claimsChannel = false,
    .sourceTargetOnChannels = true,
    .editorViewLeftOut = "audioIconIn",
};

#if defined(QUORVIN_INSTRUMENT_BUILD)
inline constexpr const QuorvinBuildTraits& kBuild = kInstrumentBuild;
#else
inline constexpr const QuorvinBuildTraits& kBuild = kEffectBuild;
#endif
