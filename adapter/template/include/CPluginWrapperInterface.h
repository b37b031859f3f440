#pragma once
// The host object of one VST 2.4 plug-in, as its owner sees it.
#include "HostTimeRecord.h"
#include "vst/vst24.h"
#include "win/types.h"

class CPluginWrapperCallback;

class CPluginWrapperInterface {
 public:
  virtual ~CPluginWrapperInterface() = default;
  virtual void SetListener(void* ignored, CPluginWrapperCallback* listener) = 0;
  virtual void Release() = 0;
  virtual bool Load(const char* path) = 0;
  virtual bool Unload() = 0;
  virtual bool GetEditorSize(int* width, int* height) = 0;
  virtual bool OpenEditor(win::HWND parent, int, int) = 0;
  virtual bool CloseEditor() = 0;
  virtual int GetNumChannels(int* out) = 0;
  virtual void SetSampleRate(float rate) = 0;
  virtual void SetBlockSize(int frames) = 0;
  virtual int GetBlockSize() = 0;
  virtual int GetNumParams() = 0;
  virtual float GetParameter(int index) = 0;
  virtual void SetParameter(int index, float value) = 0;
  virtual void GetParamName(int index, char* out) = 0;
  virtual void GetParamLabel(int index, char* out) = 0;
  virtual void GetParamDisplay(int index, char* out) = 0;
  virtual bool IsParamSwitch(int index) = 0;
  virtual bool Resume() = 0;
  virtual bool Suspend() = 0;
  virtual void QueueMidiEvent(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                              int deltaFrames) = 0;
#ifndef PLUGIN_WRAPPER_PROBE_REVISION
  virtual void QueueSysExEvent(char* dump, int bytes) = 0;
#endif
  // Processes the plug-in in place only while it is resumed; a block that finds it suspended,
  // or finds a change of its processing state under way, is silent.
  virtual void ProcessBlock(float** channels, int frames, HostTimeRecord* time) = 0;
  // The same with the plug-in reading `inputs` and writing `outputs`, none of which may be
  // one of the outputs it writes.
  virtual void ProcessBlockOutOfPlace(float** inputs, float** outputs, int frames, HostTimeRecord* time) = 0;
  virtual int GetStateSize(int* out) = 0;
  // Writes the whole state when it fits in capacity bytes; answers the bytes written, 0 when it does not fit
  // or there is no plug-in (nothing is written then).
  virtual int SaveState(unsigned char* destination, int capacity) = 0;
  virtual void LoadState(const unsigned char* data, int size) = 0;
  virtual void Idle() = 0;
  virtual void ReservedHook(int, int) = 0;
  virtual void RedrawEditor() = 0;
  virtual bool IsSynth() = 0;
  virtual int GetInitialDelay() = 0;
  virtual int GetNumInputs() = 0;
  virtual int GetNumOutputs() = 0;
  virtual int CallDispatcher(int opcode, int index, VstIntPtr value, void* pointer, float opt) = 0;
  virtual bool HasProgramChunks() = 0;
#ifndef PLUGIN_WRAPPER_PROBE_REVISION
  virtual int GetUniqueID() = 0;
#endif
};

// A new host object, or null when it cannot be made.
CPluginWrapperInterface* CreatePluginWrapper();
