#pragma once
// A plug-in of the older model: its record, its owning type (or none), its input and output
// ports, controls, user interface and render workers. Ports, controls and workers join and
// leave its sets themselves; ports still in its sets when it goes are deleted with it. The
// plug-in registers with the host (kind 3) while it lives and describes its whole layout on
// DescribeToHost. Main thread only.
#include <cstdint>
#include <memory>

#include "CSet.h"
#include "PlugInModelError.h"
#include "PlugInNames.h"
#include "host_abi.h"

class CPlugInPort;
class CPlugInType;
class CPlugInUserInterface;
class CPlugInWorker;
class CSNPlugInControl;

class CPlugIn {
 public:
  explicit CPlugIn(const SPlugInSpec& spec);
  CPlugIn(const SPlugInSpec& spec, CPlugInType* type);
  // Takes the record from the type; the type's first plug-in (this one when `first` is still
  // null) goes into the record's fifth word.
  CPlugIn(CPlugInType* type, CPlugIn*& first);
  virtual ~CPlugIn();
  CPlugIn(const CPlugIn&) = delete;
  CPlugIn& operator=(const CPlugIn&) = delete;

  virtual SPlugInSpec* GetSpec(SPlugInSpec* out);
  virtual std::int32_t GetNumInputs();
  // Grows or shrinks the inputs (from the top) and describes the new layout: -7152 when a
  // change is needed but not allowed, -9013 when a port cannot be made; a negative count
  // changes nothing.
  virtual std::int32_t SetNumInputs(std::int32_t count);
  // 1-based; the type's default port when there is no such input.
  virtual CPlugInPort* GetInput(std::int32_t number);
  virtual std::int32_t GetNumOutputs();
  virtual std::int32_t SetNumOutputs(std::int32_t count);  // -7153 when not allowed
  virtual CPlugInPort* GetOutput(std::int32_t number);
  virtual std::int32_t GetNumControls();
  virtual CSNPlugInControl* GetControl(std::int32_t number);
  virtual CPlugInUserInterface* GetUserInterface();
  virtual std::uint32_t GetTypeCode();  // four spaces

  // Targets of the group's seven broadcasts, in the group's order.
  virtual std::int32_t OnBroadcast1(std::int32_t value);
  virtual std::int32_t OnBroadcast2(std::int32_t value);
  virtual std::int32_t OnBroadcast3(std::int32_t value);
  virtual std::int32_t OnBroadcast4(std::int32_t first, std::int32_t second);
  virtual std::int32_t OnBroadcast5(std::uint8_t value);
  virtual std::int32_t OnBroadcast6(std::uint8_t value);
  virtual std::int32_t OnBroadcast7(std::uint8_t value);

  // One batch: every port, worker and worker data structure, then the plug-in itself.
  virtual std::int32_t DescribeToHost();
  // Opens (2) or closes (3) a batch of descriptions.
  virtual std::int32_t SetDescribing(bool begin);
  // Clears the 20 bytes that follow the record's first 32.
  virtual std::int32_t ClearInfo(SFicPlugInSpec* record);
  virtual std::int32_t GetFeature(std::int32_t* feature);
  // The owning type's substitutes; without a type these throw the model's -9060.
  virtual CPlugInPort* GetDefaultPort();
  virtual CSNPlugInControl* GetDefaultControl();
  virtual CPlugInUserInterface* GetDefaultUserInterface();
  virtual bool CanChangeInputs() { return false; }
  virtual CPlugInPort* CreateInput(std::int32_t number);  // null when it cannot be made
  virtual bool CanChangeOutputs() { return false; }
  virtual CPlugInPort* CreateOutput(std::int32_t number);

  // Entries the model leaves unnamed, by their place in the plug-in table; nothing here
  // calls them.
  virtual std::int32_t Slot11() { return 0; }
  virtual std::int32_t Slot12(std::intptr_t) { return 0; }
  virtual void Slot13(SPlugInName& text) { text.SetText(""); }
  virtual std::int32_t Slot14(std::int32_t* out);
  virtual std::int32_t Slot15(std::intptr_t) { return 0; }
  virtual std::int32_t Slot16(std::intptr_t, std::intptr_t) { return 0; }
  virtual bool Slot17() { return false; }
  virtual void Slot18() {}
  virtual void Slot19(std::intptr_t, std::intptr_t, std::intptr_t) {}
  virtual void Slot20(std::intptr_t) {}
  virtual void Slot21(std::intptr_t, std::intptr_t, std::intptr_t) {}
  virtual void Slot22() {}
  virtual void Slot23(std::intptr_t, std::intptr_t) {}
  virtual std::int32_t Slot24() { return 0; }
  virtual std::int32_t Slot25(std::intptr_t, std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual bool Slot26(std::intptr_t) { return false; }
  virtual std::int32_t Slot27(std::intptr_t, std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual bool Slot28(std::intptr_t) { return false; }
  virtual std::int32_t Slot29() { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot30(std::intptr_t, std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::intptr_t Slot31(std::intptr_t, std::intptr_t second) { return second; }
  virtual std::int32_t Slot32(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot33(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot34(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual void Slot35(SPlugInName& text) { text.SetText(""); }
  virtual std::int32_t Slot36() { return 0; }
  virtual std::int32_t Slot37() { return 0; }
  virtual std::int32_t Slot38() { return 0; }
  virtual std::int32_t Slot39() { return 0; }
  virtual void Slot40() {}
  virtual std::int32_t Slot41() { return 0; }
  virtual void Slot43(SPlugInName& text) { text.SetText(""); }
  virtual std::int32_t Slot44(std::intptr_t) { return 0; }
  // Chunk requests.
  virtual std::int32_t Slot45(std::intptr_t, std::intptr_t) { return model_error::kNoChunk; }
  virtual std::int32_t Slot46(std::intptr_t, std::intptr_t) { return model_error::kNoChunk; }
  virtual bool Slot47(std::intptr_t) { return false; }
  virtual std::int32_t Slot57(std::intptr_t, std::intptr_t, std::int32_t* out);
  virtual std::int32_t Slot58(std::intptr_t, std::intptr_t, std::int32_t* out);
  virtual std::int32_t Slot59(std::intptr_t) { return 0; }

  CPlugInType* GetType() const { return m_type; }
  CSet<CPlugInPort*>& InputSet() { return m_inputs; }
  CSet<CPlugInPort*>& OutputSet() { return m_outputs; }
  CSet<CSNPlugInControl*>& ControlSet() { return m_controls; }
  CSet<CPlugInWorker*>& WorkerSet() { return m_workers; }

 protected:
  // The plug-in owns its user interface.
  void SetUserInterface(std::unique_ptr<CPlugInUserInterface> userInterface);

 private:
  enum class PortSide { kInputs, kOutputs };
  std::int32_t SetNumPorts(PortSide side, std::int32_t count);
  CPlugInType* OwningTypeOrThrow() const;

  SPlugInSpec m_spec;
  CPlugInType* m_type = nullptr;
  CSet<CPlugInPort*> m_inputs;
  CSet<CPlugInPort*> m_outputs;
  CSet<CSNPlugInControl*> m_controls;
  std::unique_ptr<CPlugInUserInterface> m_userInterface;
  CSet<CPlugInWorker*> m_workers;
};
