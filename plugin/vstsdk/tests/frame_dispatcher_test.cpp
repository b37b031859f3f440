// The frame's effect record, dispatcher tables and trampolines.
#include <gtest/gtest.h>

#include <string>

#include "frame_test_support.h"
#include "vst/AEffEditor.h"
#include "vst/AudioEffectX.h"

namespace {

using frametest::dispatch;
using frametest::RecordingHost;

// An effect with switches and counters that the tests can read. It leaves resume alone, so the
// MIDI request of AudioEffectX runs as it would in a real plug-in.
struct ProbeEffect : AudioEffectX {
  explicit ProbeEffect(audioMasterCallback master, VstInt32 programs = 3, VstInt32 params = 2)
      : AudioEffectX(master, programs, params) {}
  // Reports the deletion through a flag outside the object, which must outlive the effect.
  ~ProbeEffect() override {
    if (destroyed) *destroyed = true;
  }
  void processReplacing(float**, float**, VstInt32) override {}
  void suspend() override { ++suspends; }
  // Says yes to the one string that resume asks about, and only while receivesMidi is set, so a
  // test can turn the MIDI request on and off.
  VstInt32 canDo(char* text) override { return receivesMidi && std::string(text) == "receiveVstMidiEvent" ? 1 : 0; }
  int suspends = 0;
  bool receivesMidi = false;
  bool* destroyed = nullptr;
};

// Overrides key down only, so a key up shows the base editor's answer. The key is copied because
// the dispatcher's own one ends with the call.
struct KeyEditor : AEffEditor {
  using AEffEditor::AEffEditor;
  bool onKeyDown(VstKeyCode& key) override {
    last = key;
    return true;
  }
  VstKeyCode last{};
};

TEST(FrameRecord, ConstructionSetsThePublishedDefaults) {
  // A null callback: construction has to succeed without any host to ask.
  ProbeEffect effect(nullptr, 3, 2);
  AEffect* e = effect.getAeffect();
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numPrograms, 3);
  EXPECT_EQ(e->numParams, 2);
  EXPECT_EQ(e->numInputs, 1);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->ioRatio, 1.0f);
  EXPECT_EQ(e->object, &effect);
  EXPECT_EQ(e->uniqueID, CCONST('N', 'o', 'E', 'f'));
  EXPECT_EQ(e->version, 1);
  // Compared for equality, so a synth or editor bit set too early would also fail here.
  EXPECT_EQ(e->flags, effFlagsCanReplacing);
  EXPECT_EQ(e->resvd1, 0);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_NE(e->processReplacing, nullptr);
  EXPECT_NE(e->processDoubleReplacing, nullptr);
  EXPECT_EQ(effect.getSampleRate(), 44100.0f);
  EXPECT_EQ(effect.getBlockSize(), 1024);
}

TEST(FrameDispatcher, AnswersOfADefaultEffect) {
  ProbeEffect effect(nullptr);
  struct Case {
    VstInt32 opcode;
    VstIntPtr value;
    VstIntPtr expected;
  };
  // Index is 0 throughout. The editor opcodes run with no editor set, effSetTotalSampleToProcess
  // has to echo its 77, and 80 and -1 fall through the dispatcher to the base class.
  const Case cases[] = {
      {effIdentify, 0, CCONST('N', 'v', 'E', 'f')},
      {effGetVstVersion, 0, 2400},
      {effGetPlugCategory, 0, kPlugCategUnknown},
      {effCanBeAutomated, 0, 1},
      {effGetCurrentMidiProgram, 0, -1},
      {effSetTotalSampleToProcess, 77, 77},
      {effGetProgram, 0, 0},
      {effEditOpen, 0, 0},
      {effEditGetRect, 0, 0},
      {effEditKeyDown, 0, 0},
      {effSetEditKnobMode, 0, 0},
      {effGetChunk, 0, 0},
      {effGetTailSize, 0, 0},
      {effGetVendorVersion, 0, 0},
      {effGetVu, 0, 0},
      {80, 0, 0},
      {-1, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dispatch(effect, c.opcode, 0, c.value), c.expected) << "opcode " << c.opcode;

  // Must come after the table, which expects the category of an effect without the synth flag.
  effect.isSynth();
  EXPECT_EQ(dispatch(effect, effGetPlugCategory), kPlugCategSynth);

  VstSpeakerArrangement dummy{};
  // Both pointers start non-null; otherwise the checks for null below would pass even if the
  // dispatcher wrote nothing.
  VstSpeakerArrangement* in = &dummy;
  VstSpeakerArrangement* out = &dummy;
  EXPECT_EQ(dispatch(effect, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
  EXPECT_EQ(in, nullptr);
  EXPECT_EQ(out, nullptr);
}

TEST(FrameDispatcher, SetProgramChecksBothBounds) {
  ProbeEffect effect(nullptr, 3);
  // The cases share one effect, so each starts from the program the last one left. With three
  // programs 0 to 2 are valid: 2 is taken, 3 and -1 leave it at 2, 0 is taken, and 100 leaves it
  // at 0.
  const std::pair<VstIntPtr, VstInt32> cases[] = {{2, 2}, {3, 2}, {-1, 2}, {0, 0}, {100, 0}};
  for (auto [value, expected] : cases) {
    // The answer is 0 for accepted and refused values alike, so only effGetProgram shows what
    // happened.
    EXPECT_EQ(dispatch(effect, effSetProgram, 0, value), 0);
    EXPECT_EQ(dispatch(effect, effGetProgram), expected) << "after effSetProgram " << value;
  }
}

TEST(FrameDispatcher, SettingsAndMainsReachTheEffect) {
  auto& host = RecordingHost::fresh();
  ProbeEffect effect(&RecordingHost::callback);
  dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  dispatch(effect, effSetBlockSize, 0, 256);
  EXPECT_EQ(effect.getSampleRate(), 48000.0f);
  EXPECT_EQ(effect.getBlockSize(), 256);

  dispatch(effect, effMainsChanged, 0, 1);
  EXPECT_EQ(host.count(audioMasterWantMidi), 0) << "neither a synth nor receiving MIDI";
  dispatch(effect, effMainsChanged, 0, 0);
  EXPECT_EQ(effect.suspends, 1);

  effect.receivesMidi = true;
  dispatch(effect, effMainsChanged, 0, 1);
  EXPECT_EQ(host.count(audioMasterWantMidi), 1);
  // Switched off again so that the second request can only come from the synth flag.
  effect.receivesMidi = false;
  effect.isSynth();
  dispatch(effect, effMainsChanged, 0, 1);
  // An assertion that stops the test, because the next line reads the last recorded call. Its
  // value 1 is the filter that resume passes to wantEvents.
  ASSERT_EQ(host.count(audioMasterWantMidi), 2);
  EXPECT_EQ(host.calls.back().value, 1);
}

TEST(FrameDispatcher, KeysReachTheEditorAsAKeyCode) {
  ProbeEffect effect(nullptr);
  auto* editor = new KeyEditor(&effect);
  effect.setEditor(editor);
  EXPECT_TRUE(effect.getAeffect()->flags & effFlagsHasEditor);
  EXPECT_EQ(dispatch(effect, effEditKeyDown, 'a', VKEY_RETURN, nullptr, MODIFIER_SHIFT), 1);
  EXPECT_EQ(editor->last.character, 'a');
  EXPECT_EQ(editor->last.virt, VKEY_RETURN);
  EXPECT_EQ(editor->last.modifier, MODIFIER_SHIFT);
  EXPECT_EQ(dispatch(effect, effEditKeyUp, 'a'), 0);
  EXPECT_EQ(dispatch(effect, effEditOpen), 0) << "the base editor's open answers false";
}

TEST(FrameTrampolines, CloseDeletesTheObjectAndAnswersOne) {
  bool destroyed = false;
  // Created with new because effClose deletes it. The record belongs to the effect and must not be
  // read after the close, which leaves the outside flag as the only thing to check.
  auto* effect = new ProbeEffect(nullptr);
  effect->destroyed = &destroyed;
  AEffect* record = effect->getAeffect();
  EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_TRUE(destroyed);
}

TEST(FrameTrampolines, ParametersAndProcessingReachTheObject) {
  struct Params : ProbeEffect {
    using ProbeEffect::ProbeEffect;
    void setParameter(VstInt32 index, float value) override { values[index] = value; }
    float getParameter(VstInt32 index) override { return values[index]; }
    // Writes to the last frame: with 4 frames that is index 3, so the check on samples[3] shows
    // that both the output pointers and the frame count arrived. The inputs are unused, so the
    // test may pass null for them.
    void processReplacing(float**, float** outputs, VstInt32 frames) override { outputs[0][frames - 1] = 7.0f; }
    float values[2] = {};
  } effect(nullptr);
  AEffect* e = effect.getAeffect();
  e->setParameter(e, 1, 0.25f);
  EXPECT_EQ(e->getParameter(e, 1), 0.25f);
  float samples[4] = {};
  float* outputs[] = {samples};
  e->processReplacing(e, nullptr, outputs, 4);
  EXPECT_EQ(samples[3], 7.0f);
}

}  // namespace
