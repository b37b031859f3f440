/*
 * Extends AudioEffect with virtual calls in two directions. The host's opcodes arrive through
 * dispatcher and end in operations whose inline defaults mostly decline, so a plug-in overrides
 * just what it supports. Requests to the host have callHost as their common route, which passes
 * the effect's own record. Several setters only change bits in that record, which the host reads
 * by itself.
 */
#pragma once
// The full VST 2.4 plug-in interface: opcodes 25 to 79 and the calls back to the host.
// Every host call answers 0 (false) when there is no host callback.
#include "vst/AudioEffect.h"

class AudioEffectX : public AudioEffect {
 public:
  // The base constructor fills the whole record, with 1 input and 2 outputs as defaults; a plug-in
  // with other counts sets them afterwards.
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  // The record's entry calls dispatcher virtually, so host opcodes reach this override before
  // AudioEffect's. Events, variable I/O, process start and stop, and bypass come without the guard
  // that defers a close, so their handlers must not pump messages.
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

  // Parameters
  virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
  virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
  virtual bool getParameterProperties(VstInt32 /*index*/, VstParameterProperties* /*p*/) { return false; }
  // AEffGUIEditor finds this through a dynamic_cast and passes on only indexes from 0 to numParams
  // - 1. An effect derived from plain AudioEffect therefore gets no edit brackets from its editor.
  virtual bool beginEdit(VstInt32 index);
  virtual bool endEdit(VstInt32 index);

  // Programs
  virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) { return false; }
  virtual bool beginSetProgram() { return false; }
  virtual bool endSetProgram() { return false; }
  // 0 takes no position: in VST, -1 refuses the bank and 1 accepts it. beginLoadProgram follows
  // the same convention.
  virtual VstInt32 beginLoadBank(VstPatchChunkInfo* /*info*/) { return 0; }
  virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* /*info*/) { return 0; }

  // Connections
  virtual bool ioChanged();
  virtual double updateSampleRate();
  virtual VstInt32 updateBlockSize();
  virtual VstInt32 getInputLatency();
  virtual VstInt32 getOutputLatency();
  virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*p*/) { return false; }
  virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*p*/) { return false; }
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*in*/, VstSpeakerArrangement* /*out*/) { return false; }
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out);
  // Treated as an audio thread call, so an override must not pump messages or touch thread-local
  // storage, which may allocate on first use.
  virtual bool setBypass(bool /*onOff*/) { return false; }
  virtual bool setPanLaw(VstInt32 /*type*/, float /*value*/) { return false; }
  // A plug-in that accepts double precision also needs canDoubleReplacing for the flag and its own
  // processDoubleReplacing, because the base version leaves the output buffers unwritten.
  virtual bool setProcessPrecision(VstInt32 /*precision*/) { return false; }
  virtual VstInt32 getNumMidiInputChannels() { return 0; }
  virtual VstInt32 getNumMidiOutputChannels() { return 0; }

  // Real time
  virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
  // The 0 given without a host is also VST's value for an unknown level, so callers need no
  // special case.
  virtual VstInt32 getCurrentProcessLevel();
  virtual VstInt32 getAutomationState();
  // Events arrive ahead of the processing call for the block they belong to, so an override keeps
  // what it needs until then.
  virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
  virtual VstInt32 startProcess() { return 0; }
  virtual VstInt32 stopProcess() { return 0; }

  // Offline
  virtual bool processVariableIo(VstVariableIo* /*io*/) { return false; }
  // Returning the count unchanged accepts the host's figure as it is.
  virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }

  // Host properties
  virtual bool getHostVendorString(char* text);
  virtual bool getHostProductString(char* text);
  virtual VstInt32 getHostVendorVersion();
  virtual VstIntPtr hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
  // The parameter is not const, so a string literal cannot be passed directly; callers need a
  // writable array.
  virtual bool canHostDo(char* text);
  virtual VstInt32 getHostLanguage();
  // Changes a bit in the record and sends the host no notice, so it belongs in the plug-in's
  // constructor, before the host reads the flags.
  virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
  virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
  // 0 does not mean that there is no tail: VST uses 1 for that and takes 0 as unspecified.
  virtual VstInt32 getGetTailSize() { return 0; }
  virtual void* getDirectory();

  // Plug-in properties
  virtual bool getEffectName(char* /*name*/) { return false; }
  // The default leaves the host's buffer untouched, so the text counts only when the answer is
  // true.
  virtual bool getVendorString(char* /*text*/) { return false; }
  virtual bool getProductString(char* /*text*/) { return false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstIntPtr vendorSpecific(VstInt32 /*index*/, VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) { return 0; }
  // 0 means "don't know"; a definite no is -1 and a yes is 1.
  virtual VstInt32 canDo(char* /*text*/) { return 0; }
  virtual VstInt32 getVstVersion() { return kVstVersion; }
  virtual VstPlugCategory getPlugCategory();

  // MIDI programs
  virtual VstInt32 getMidiProgramName(VstInt32 /*channel*/, MidiProgramName* /*name*/) { return 0; }
  // -1 stands for no program, since 0 would name the first one.
  virtual VstInt32 getCurrentMidiProgram(VstInt32 /*channel*/, MidiProgramName* /*current*/) { return -1; }
  virtual VstInt32 getMidiProgramCategory(VstInt32 /*channel*/, MidiProgramCategory* /*category*/) { return 0; }
  virtual bool hasMidiProgramsChanged(VstInt32 /*channel*/) { return false; }
  virtual bool getMidiKeyName(VstInt32 /*channel*/, MidiKeyName* /*keyName*/) { return false; }

  // Others
  virtual bool updateDisplay();
  virtual bool sizeWindow(VstInt32 width, VstInt32 height);
  virtual bool openFileSelector(VstFileSelect* selector);
  virtual bool closeFileSelector(VstFileSelect* selector);
  // 0 ends the host's walk through a shell's plug-ins, so by default none are listed.
  virtual VstInt32 getNextShellPlugin(char* /*name*/) { return 0; }
  virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels);
  virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
  virtual bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from);
  virtual bool matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from);

  // Offline calls of the old interface
  virtual bool offlineRead(VstOfflineTask* task, VstInt32 option, bool readSource = true);
  virtual bool offlineWrite(VstOfflineTask* task, VstInt32 option);
  virtual bool offlineStart(VstAudioFile* files, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles);
  virtual VstInt32 offlineGetCurrentPass();
  virtual VstInt32 offlineGetCurrentMetaPass();
  virtual bool offlineNotify(VstAudioFile* /*files*/, VstInt32 /*numAudioFiles*/, bool /*start*/) { return false; }
  virtual bool offlinePrepare(VstOfflineTask* /*tasks*/, VstInt32 /*count*/) { return false; }
  virtual bool offlineRun(VstOfflineTask* /*tasks*/, VstInt32 /*count*/) { return false; }

  // Further operations of the old interface
  virtual void wantEvents(VstInt32 filter = 1);
  virtual VstInt32 setTime(VstTimeInfo* info, VstInt32 filter);
  virtual VstInt32 tempoAt(VstInt32 position);
  virtual VstInt32 getNumAutomatableParameters();
  virtual bool needIdle();
  virtual AEffect* getPreviousPlug(VstInt32 input);
  virtual AEffect* getNextPlug(VstInt32 output);
  virtual VstInt32 willProcessReplacing();
  virtual void wantAsyncOperation(bool state = true) { setFlag(effFlagsExtIsAsync, state); }
  virtual void hasExternalBuffer(bool state = true) { setFlag(effFlagsExtHasBuffer, state); }
  virtual bool setOutputSamplerate(float rate);
  virtual VstSpeakerArrangement* getInputSpeakerArrangement();
  virtual VstSpeakerArrangement* getOutputSpeakerArrangement();
  virtual void* openWindow(VstWindow* window);
  virtual bool closeWindow(VstWindow* window);
  // Writes both fields directly and bypasses setBlockSize and setSampleRate. A plug-in that
  // reallocates or recalculates in those overrides has to override this one too.
  virtual void setBlockSizeAndSampleRate(VstInt32 size, float rate) {
    blockSize = size;
    sampleRate = rate;
  }
  virtual bool getChunkFile(void* nativePath);
  virtual VstInt32 getNumCategories() { return 1; }
  virtual bool copyProgram(VstInt32 /*destination*/) { return false; }
  virtual bool getErrorText(char* /*text*/) { return false; }
  virtual bool keysRequired() { return false; }
  // 0 asks for no further idle calls; a plug-in that requested them with needIdle returns nonzero
  // to keep them coming.
  virtual VstInt32 fxIdle() { return 0; }

  // AudioEffect::dispatcher calls this for effMainsChanged with a nonzero value. A plug-in's own
  // resume replaces it entirely unless it calls AudioEffectX::resume itself.
  void resume() override;

  // Sends MIDI to the host; true when the host took it (answer 1).
  bool sendVstEventsToHost(VstEvents* events);

 protected:
  // The host callback with this effect's record; 0 without a callback.
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
};
