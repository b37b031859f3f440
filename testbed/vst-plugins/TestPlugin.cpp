/*
 * Multiplies its input by the gain of the current program, and saves and restores its programs as
 * a binary chunk. Each program carries its own name and gain, so parameter calls, name calls and
 * processing all go through programs_[curProgram]. That index is not checked where it is used:
 * setProgram and setChunk keep it in range by ignoring values outside it. The channel counts, the
 * id and the names shown to the host come from kVariant.
 */
#include "TestPlugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "VariantTraits.h"
#include "vst/PluginEntry.h"

namespace {

// setChunk refuses data whose magic or version differs. The structs are stored as raw bytes, so a
// change to the layout of ChunkHead or Program needs a new version.
constexpr VstInt32 kChunkMagic = CCONST('P', 'g', 'C', 'k');
constexpr VstInt32 kChunkVersion = 1;

// strncpy adds no terminator when the source fills the space, hence the last line. It also pads
// short names with zeros, so no remains of an older name end up in a chunk.
void copyName(char* to, const char* from, std::size_t size) {
  std::strncpy(to, from, size - 1);
  to[size - 1] = 0;
}

// Writes at most `limit` characters plus the terminator.
void writeLimited(char* text, const char* value, VstInt32 limit) {
  // snprintf counts the terminator in its size, hence the + 1: with a limit of 8, a ten-character
  // value is cut to 8 and takes 9 bytes. A null buffer is skipped.
  if (text) std::snprintf(text, static_cast<std::size_t>(limit) + 1, "%s", value);
}

}  // namespace

// Gives null rather than an exception when memory runs out.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new (std::nothrow) TestPlugin(audioMaster);
}

TestPlugin::TestPlugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
  static constexpr Program kFactory[kNumPrograms] = {{"Unity", 1.0f}, {"Half", 0.5f}, {"Silent", 0.0f}};
  std::copy(std::begin(kFactory), std::end(kFactory), programs_);
  setUniqueID(kVariant.uniqueId);
  setNumInputs(kVariant.numInputs);
  setNumOutputs(kVariant.numOutputs);
  canProcessReplacing();
  programsAreChunks();
}

// The gain is read once per call, so one block has one gain. Outputs beyond the inputs get
// silence: with one input and two outputs, the second is all zeros.
void TestPlugin::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  float gain = programs_[curProgram].gain;
  for (VstInt32 c = 0; c < kVariant.numOutputs; ++c) {
    const float* in = c < kVariant.numInputs ? inputs[c] : nullptr;
    for (VstInt32 i = 0; i < sampleFrames; ++i) outputs[c][i] = in ? in[i] * gain : 0.0f;
  }
}

// Changes the current program only, so the value is still there after switching away and back. A
// value of 1.5 is stored as 1.
void TestPlugin::setParameter(VstInt32 index, float value) {
  if (index == kGainParam) programs_[curProgram].gain = std::clamp(value, 0.0f, 1.0f);
}

float TestPlugin::getParameter(VstInt32 index) { return index == kGainParam ? programs_[curProgram].gain : 0.0f; }

void TestPlugin::getParameterName(VstInt32 index, char* text) {
  writeLimited(text, index == kGainParam ? "Gain" : "", kVstMaxParamStrLen);
}

void TestPlugin::getParameterLabel(VstInt32 index, char* text) {
  writeLimited(text, index == kGainParam ? "x" : "", kVstMaxParamStrLen);
}

void TestPlugin::getParameterDisplay(VstInt32 index, char* text) {
  if (index == kGainParam)
    float2string(programs_[curProgram].gain, text, kVstMaxParamStrLen);
  else
    writeLimited(text, "", kVstMaxParamStrLen);
}

void TestPlugin::setProgram(VstInt32 program) {
  if (program >= 0 && program < kNumPrograms) curProgram = program;
}

void TestPlugin::setProgramName(char* name) {
  if (name) copyName(programs_[curProgram].name, name, sizeof programs_[curProgram].name);
}

void TestPlugin::getProgramName(char* name) { writeLimited(name, programs_[curProgram].name, kVstMaxProgNameLen); }

bool TestPlugin::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
  if (index < 0 || index >= kNumPrograms) return false;
  writeLimited(text, programs_[index].name, kVstMaxProgNameLen);
  return true;
}

// A preset chunk holds the current program alone, a bank chunk all of them. The host gets a
// pointer into chunk_, which stays the plug-in's and is overwritten by the next call.
VstInt32 TestPlugin::getChunk(void** data, bool isPreset) {
  if (!data) return 0;
  VstInt32 count = isPreset ? 1 : kNumPrograms;
  const Program* first = isPreset ? &programs_[curProgram] : programs_;
  ChunkHead head{kChunkMagic, kChunkVersion, count, curProgram};
  chunk_.resize(sizeof head + static_cast<std::size_t>(count) * sizeof(Program));
  std::memcpy(chunk_.data(), &head, sizeof head);
  std::memcpy(chunk_.data() + sizeof head, first, static_cast<std::size_t>(count) * sizeof(Program));
  *data = chunk_.data();
  return static_cast<VstInt32>(chunk_.size());
}

VstInt32 TestPlugin::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  ChunkHead head;
  if (!data || byteSize < static_cast<VstInt32>(sizeof head)) return 0;
  std::memcpy(&head, data, sizeof head);
  VstInt32 expected = isPreset ? 1 : kNumPrograms;
  if (head.magic != kChunkMagic || head.version != kChunkVersion || head.count != expected ||
      byteSize != static_cast<VstInt32>(sizeof head + static_cast<std::size_t>(expected) * sizeof(Program)))
    return 0;
  // The programs are unpacked into a local copy, then terminated and clamped there, so refused
  // data leaves programs_ untouched.
  Program loaded[kNumPrograms];
  std::memcpy(loaded, static_cast<unsigned char*>(data) + sizeof head,
              static_cast<std::size_t>(expected) * sizeof(Program));
  for (VstInt32 i = 0; i < expected; ++i) {
    loaded[i].name[sizeof loaded[i].name - 1] = 0;
    loaded[i].gain = std::clamp(loaded[i].gain, 0.0f, 1.0f);
  }
  if (isPreset) {
    programs_[curProgram] = loaded[0];
  } else {
    std::copy(loaded, loaded + kNumPrograms, programs_);
    // A bank also restores which program was current; a preset goes into the program selected now
    // and its stored index is ignored.
    if (head.current >= 0 && head.current < kNumPrograms) curProgram = head.current;
  }
  return 1;
}

bool TestPlugin::getEffectName(char* name) {
  writeLimited(name, kVariant.effectName, kVstMaxEffectNameLen);
  return true;
}

bool TestPlugin::getVendorString(char* text) {
  writeLimited(text, "Pelorin Testbed", kVstMaxVendorStrLen);
  return true;
}

bool TestPlugin::getProductString(char* text) {
  writeLimited(text, kVariant.productName, kVstMaxProductStrLen);
  return true;
}
