/*
 * Translates between the flat opcode calls of the plug-in interface and typed C++ methods, in both
 * directions. Calls from the host enter through the dispatcher, which unpacks index, value, ptr
 * and opt for a virtual method and hands opcodes it does not know to AudioEffect. Calls to the
 * host go the other way: thin wrappers pack their arguments and pass through callHost, which adds
 * the effect record and copes with having no host. The two paths meet in resume, which asks the
 * effect's own canDo and then requests MIDI from the host. A few helpers manage speaker
 * arrangements as heap blocks of variable length.
 */
#include "vst/AudioEffectX.h"

#include <cstdlib>
#include <cstring>

#include "vst/AEffEditor.h"

namespace {

// An arrangement is an 8-byte head followed by one speaker record per channel.
constexpr std::size_t kArrangementHead = offsetof(VstSpeakerArrangement, speakers);

// Used for the bool answers only. Handlers that return a number are passed back unchanged, so a -1
// from getCurrentMidiProgram still reaches the host as -1.
VstIntPtr asResult(bool value) { return value ? 1 : 0; }

}  // namespace

// The single way out to the host in this file. Without a callback the answer is 0, which the
// wrappers below turn into false, a null pointer or "keep the current value", so an effect built
// with a null callback can still call them.
VstIntPtr AudioEffectX::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// What index, value and ptr mean depends on the opcode, and the casts below fix that meaning. ptr
// is passed on without a null test, so an override that writes through it has to deal with null
// itself.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effProcessEvents:
      return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
      return asResult(canParameterBeAutomated(index));
    case effString2Parameter:
      return asResult(string2parameter(index, static_cast<char*>(ptr)));
    case effGetProgramNameIndexed:
      // The order is swapped here: value becomes the first argument and index the second.
      return asResult(getProgramNameIndexed(static_cast<VstInt32>(value), index, static_cast<char*>(ptr)));
    case effGetInputProperties:
      return asResult(getInputProperties(index, static_cast<VstPinProperties*>(ptr)));
    case effGetOutputProperties:
      return asResult(getOutputProperties(index, static_cast<VstPinProperties*>(ptr)));
    case effGetPlugCategory:
      return getPlugCategory();
    case effOfflineNotify:
      // The flag comes from index, where any nonzero number counts as true, while value is passed
      // as the number after the file pointer.
      return asResult(offlineNotify(static_cast<VstAudioFile*>(ptr), static_cast<VstInt32>(value), index != 0));
    case effOfflinePrepare:
      return asResult(offlinePrepare(static_cast<VstOfflineTask*>(ptr), static_cast<VstInt32>(value)));
    case effOfflineRun:
      return asResult(offlineRun(static_cast<VstOfflineTask*>(ptr), static_cast<VstInt32>(value)));
    case effProcessVarIo:
      return asResult(processVariableIo(static_cast<VstVariableIo*>(ptr)));
    case effSetSpeakerArrangement:
      // Two pointers have to fit into one call, so the first travels as an integer in value and
      // the second in ptr.
      return asResult(setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                            static_cast<VstSpeakerArrangement*>(ptr)));
    case effGetSpeakerArrangement:
      // Same packing as the setter, but with pointers to pointers, so that the handler can store
      // its two results in the host's variables.
      return asResult(getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                            static_cast<VstSpeakerArrangement**>(ptr)));
    case effSetBypass:
      return asResult(setBypass(value != 0));
    case effGetEffectName:
      return asResult(getEffectName(static_cast<char*>(ptr)));
    case effGetVendorString:
      return asResult(getVendorString(static_cast<char*>(ptr)));
    case effGetProductString:
      return asResult(getProductString(static_cast<char*>(ptr)));
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      return canDo(static_cast<char*>(ptr));
    case effGetTailSize:
      return getGetTailSize();
    case effGetParameterProperties:
      return asResult(getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)));
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
      // Without an editor nobody can take the key, so the answer is 0, the same as for a key the
      // editor declined.
      if (!editor) return 0;
      // The key code is rebuilt from three differently typed arguments: the character keeps all
      // its bits, the virtual key is cut to one byte, and the modifier arrives in the float opt. A
      // float holds the integers 0 to 255 exactly, so a modifier byte survives the trip. The
      // object is local, so an editor that wants to keep the key must copy it.
      VstKeyCode key{};
      key.character = index;
      key.virt = static_cast<unsigned char>(value);
      key.modifier = static_cast<unsigned char>(opt);
      return asResult(opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key));
    }
    case effSetEditKnobMode:
      return editor ? asResult(editor->setKnobMode(static_cast<VstInt32>(value))) : 0;
    case effGetMidiProgramName:
      return getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
    case effGetCurrentMidiProgram:
      return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
      return getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
    case effHasMidiProgramsChanged:
      return asResult(hasMidiProgramsChanged(index));
    case effGetMidiKeyName:
      return asResult(getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)));
    case effBeginSetProgram:
      return asResult(beginSetProgram());
    case effEndSetProgram:
      return asResult(endSetProgram());
    case effShellGetNextPlugin:
      return getNextShellPlugin(static_cast<char*>(ptr));
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetTotalSampleToProcess:
      return setTotalSampleToProcess(static_cast<VstInt32>(value));
    case effSetPanLaw:
      return asResult(setPanLaw(static_cast<VstInt32>(value), opt));
    case effBeginLoadBank:
      return beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr));
    case effBeginLoadProgram:
      return beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr));
    case effSetProcessPrecision:
      return asResult(setProcessPrecision(static_cast<VstInt32>(value)));
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // The base class gets the arguments untouched. Opcodes handled there, such as effSetProgram,
      // must not be given a case above unless that case does the base's work too.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

// The host answers with an integer. Only a positive answer replaces the stored rate, so with no
// host, or a host that answers 0, an initial 44100 stays and is returned. The field is written
// directly, without a call to any setter.
double AudioEffectX::updateSampleRate() {
  VstIntPtr rate = callHost(audioMasterGetSampleRate);
  if (rate > 0) sampleRate = static_cast<float>(rate);
  return sampleRate;
}

// Follows the same rule as updateSampleRate: an answer of 0 or less leaves the stored size as it
// was.
VstInt32 AudioEffectX::updateBlockSize() {
  VstIntPtr size = callHost(audioMasterGetBlockSize);
  if (size > 0) blockSize = static_cast<VstInt32>(size);
  return blockSize;
}

VstInt32 AudioEffectX::getInputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetInputLatency)); }
VstInt32 AudioEffectX::getOutputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency)); }

// The default has no arrangement to offer. It clears both results as well as answering false, so a
// caller that looks only at the pointers finds null and not its old contents. Either argument may
// be null.
bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) {
  if (in) *in = nullptr;
  if (out) *out = nullptr;
  return false;
}

// Asked on the audio thread in every block: with the hot code, as processReplacingEffect.
[[gnu::hot]] VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
  // The integer answer is itself the address of the time record. It is null when there is no host
  // or the host answers 0, so callers must test it before use.
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel() {
  return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState() { return static_cast<VstInt32>(callHost(audioMasterGetAutomationState)); }

bool AudioEffectX::getHostVendorString(char* text) { return callHost(audioMasterGetVendorString, 0, 0, text) != 0; }
bool AudioEffectX::getHostProductString(char* text) { return callHost(audioMasterGetProductString, 0, 0, text) != 0; }

VstInt32 AudioEffectX::getHostVendorVersion() { return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion)); }

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

bool AudioEffectX::canHostDo(char* text) { return callHost(audioMasterCanDo, 0, 0, text) != 0; }
VstInt32 AudioEffectX::getHostLanguage() { return static_cast<VstInt32>(callHost(audioMasterGetLanguage)); }
void* AudioEffectX::getDirectory() { return reinterpret_cast<void*>(callHost(audioMasterGetDirectory)); }

// Depends on the synth flag at the time of the call, so the answer changes once isSynth has been
// called.
VstPlugCategory AudioEffectX::getPlugCategory() {
  return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  // Width travels in index and height in value.
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::openFileSelector(VstFileSelect* selector) {
  // A null selector is refused before the host is called; the && keeps callHost from running.
  return selector && callHost(audioMasterOpenFileSelector, 0, 0, selector) != 0;
}

bool AudioEffectX::closeFileSelector(VstFileSelect* selector) {
  return selector && callHost(audioMasterCloseFileSelector, 0, 0, selector) != 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  // Stricter than the other wrappers: only an answer of exactly 1 counts as success, not any
  // nonzero value.
  return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

// On entry *arrangement must be null or a block from the malloc family, because it is freed first.
// A null argument or a negative count returns before that and leaves the old block alone; if the
// allocation fails, the old block is already gone and *arrangement is null.
bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels) {
  if (!arrangement || channels < 0) return false;
  std::free(*arrangement);
  *arrangement = nullptr;
  // Two channels give the 8-byte head plus two records. Zero channels give the head alone, so no
  // speaker record may then be touched.
  std::size_t size = kArrangementHead + static_cast<std::size_t>(channels) * sizeof(VstSpeakerProperties);
  // calloc leaves the type and the speaker records zeroed, and the block must be released with
  // free, as deallocateArrangement does.
  auto* fresh = static_cast<VstSpeakerArrangement*>(std::calloc(1, size));
  if (!fresh) return false;
  fresh->numChannels = channels;
  *arrangement = fresh;
  return true;
}

// Clearing the pointer makes a second call harmless, since free accepts null. The answer is true
// even when there was nothing to free.
bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
  if (arrangement) {
    std::free(*arrangement);
    *arrangement = nullptr;
  }
  return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from) {
  if (!to || !from) return false;
  // The source name need not be terminated: copy what fits and always end with a NUL.
  std::memset(to->name, 0, sizeof to->name);
  // The limit of one less than the array keeps the last zero from the memset in place. A source
  // name that fills its whole array therefore loses its final character.
  std::memcpy(to->name, from->name, strnlen(from->name, sizeof to->name - 1));
  to->azimuth = from->azimuth;
  to->elevation = from->elevation;
  to->radius = from->radius;
  to->reserved = from->reserved;
  to->type = from->type;
  std::memcpy(to->future, from->future, sizeof to->future);
  return true;
}

// Replaces *to with a fresh copy of from. The two must not be the same block, because
// allocateArrangement frees *to before the type and the speakers are read from the source.
bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from) {
  if (!from || !to) return false;
  if (!allocateArrangement(to, from->numChannels)) return false;
  (*to)->type = from->type;
  bool copied = true;
  // The speaker records live past the declared array: index through the base pointer.
  VstSpeakerProperties* target = (*to)->speakers;
  VstSpeakerProperties* source = from->speakers;
  // copySpeaker stands left of the && so that it runs for each channel; with the operands swapped,
  // one failure would skip the remaining records.
  for (VstInt32 i = 0; i < from->numChannels; ++i) copied = copySpeaker(target + i, source + i) && copied;
  return copied;
}

bool AudioEffectX::offlineRead(VstOfflineTask* task, VstInt32 option, bool readSource) {
  // The choice between source and target goes in index, the option in value.
  return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, task) != 0;
}

bool AudioEffectX::offlineWrite(VstOfflineTask* task, VstInt32 option) {
  return callHost(audioMasterOfflineWrite, 0, option, task) != 0;
}

bool AudioEffectX::offlineStart(VstAudioFile* files, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles) {
  // The counts trade places: the number of new files goes in index and the total parameter in
  // value.
  return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, files) != 0;
}

VstInt32 AudioEffectX::offlineGetCurrentPass() {
  return static_cast<VstInt32>(callHost(audioMasterOfflineGetCurrentPass));
}

VstInt32 AudioEffectX::offlineGetCurrentMetaPass() {
  return static_cast<VstInt32>(callHost(audioMasterOfflineGetCurrentMetaPass));
}

void AudioEffectX::wantEvents(VstInt32 filter) { callHost(audioMasterWantMidi, 0, filter); }

VstInt32 AudioEffectX::setTime(VstTimeInfo* info, VstInt32 filter) {
  return static_cast<VstInt32>(callHost(audioMasterSetTime, 0, filter, info));
}

VstInt32 AudioEffectX::tempoAt(VstInt32 position) {
  return static_cast<VstInt32>(callHost(audioMasterTempoAt, 0, position));
}

VstInt32 AudioEffectX::getNumAutomatableParameters() {
  return static_cast<VstInt32>(callHost(audioMasterGetNumAutomatableParameters));
}

bool AudioEffectX::needIdle() { return callHost(audioMasterNeedIdle) != 0; }

AEffect* AudioEffectX::getPreviousPlug(VstInt32 input) {
  return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug, 0, input));
}

AEffect* AudioEffectX::getNextPlug(VstInt32 output) {
  return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug, 0, output));
}

VstInt32 AudioEffectX::willProcessReplacing() {
  return static_cast<VstInt32>(callHost(audioMasterWillReplaceOrAccumulate));
}

bool AudioEffectX::setOutputSamplerate(float rate) {
  // The rate is the one argument here that travels in opt. The stored sampleRate is not changed.
  return callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, rate) != 0;
}

VstSpeakerArrangement* AudioEffectX::getInputSpeakerArrangement() {
  return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetInputSpeakerArrangement));
}

VstSpeakerArrangement* AudioEffectX::getOutputSpeakerArrangement() {
  return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetOutputSpeakerArrangement));
}

void* AudioEffectX::openWindow(VstWindow* window) {
  return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}

bool AudioEffectX::closeWindow(VstWindow* window) { return callHost(audioMasterCloseWindow, 0, 0, window) != 0; }

bool AudioEffectX::getChunkFile(void* nativePath) { return callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0; }

// Runs when the host switches the effect on through effMainsChanged with value 1, and repeats the
// MIDI request each time. An override that still wants MIDI must call this one or wantEvents
// itself.
void AudioEffectX::resume() {
  // canDo takes a non-const char*, so the literal is copied into a writable array.
  char receiveMidi[] = "receiveVstMidiEvent";
  // A synth asks for MIDI without canDo being consulted. For other effects only an answer of
  // exactly 1 counts, so 0 or a negative answer requests nothing.
  if ((cEffect.flags & effFlagsIsSynth) || canDo(receiveMidi) == 1) wantEvents(1);
}
