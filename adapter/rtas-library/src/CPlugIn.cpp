/*
 * Models one plug-in instance for the host: it registers itself, owns its ports and user
 * interface, and describes its structure. Changing the number of ports creates or deletes them and
 * then sends a fresh description through DescribeToHost. Lookups that find no port, control or
 * interface fall back to the defaults of the owning type, and throw when there is no such type.
 * The destructor deletes the remaining ports before it leaves the host's registry.
 */
#include "CPlugIn.h"

#include <cstring>

#include "CDescriptorBuilder.h"
#include "CPlugInData.h"
#include "CPlugInInput.h"
#include "CPlugInOutput.h"
#include "CPlugInType.h"
#include "CPlugInUserInterface.h"
#include "CPlugInWorker.h"
#include "CSNPlugInControl.h"
#include "HostStructureService.h"
#include "PlugInModelError.h"

CPlugIn::CPlugIn(const SPlugInSpec& spec) : m_spec(spec) { RegisterWithHost(this, plugin_kind::kPlugIn); }

CPlugIn::CPlugIn(const SPlugInSpec& spec, CPlugInType* type) : m_spec(spec), m_type(type) {
  RegisterWithHost(this, plugin_kind::kPlugIn);
}

CPlugIn::CPlugIn(CPlugInType* type, CPlugIn*& first) : m_spec{}, m_type(type) {
  type->GetSpec(&m_spec);
  // The caller's variable is shared by a run of plug-ins. The first one stores itself there and so
  // names itself as firstPlugIn; the next finds it set and names that same one. The spec must be
  // complete before the registration below.
  if (!first) first = this;
  m_spec.firstPlugIn = reinterpret_cast<std::uintptr_t>(first);
  RegisterWithHost(this, plugin_kind::kPlugIn);
}

CPlugIn::~CPlugIn() {
  m_userInterface.reset();
  // Ports made through SetNumInputs and SetNumOutputs belong to the plug-in; a port left
  // behind would reach into these sets when it goes.
  while (CPlugInPort* port = m_inputs.ElementAt(1)) {
    m_inputs.Remove(port);
    delete port;
  }
  while (CPlugInPort* port = m_outputs.ElementAt(1)) {
    m_outputs.Remove(port);
    delete port;
  }
  // Comes last, so the plug-in is still registered while its interface and ports go.
  UnregisterFromHost(this);
}

SPlugInSpec* CPlugIn::GetSpec(SPlugInSpec* out) {
  if (out) *out = m_spec;
  return out;
}

std::int32_t CPlugIn::GetNumInputs() { return m_inputs.GetCount(); }
std::int32_t CPlugIn::SetNumInputs(std::int32_t count) { return SetNumPorts(PortSide::kInputs, count); }

CPlugInPort* CPlugIn::GetInput(std::int32_t number) {
  CPlugInPort* port = m_inputs.ElementAt(number);
  // A number with no port gets the type's shared default port, so callers that delete must first
  // check that the port is in the set.
  return port ? port : GetDefaultPort();
}

std::int32_t CPlugIn::GetNumOutputs() { return m_outputs.GetCount(); }
std::int32_t CPlugIn::SetNumOutputs(std::int32_t count) { return SetNumPorts(PortSide::kOutputs, count); }

CPlugInPort* CPlugIn::GetOutput(std::int32_t number) {
  CPlugInPort* port = m_outputs.ElementAt(number);
  return port ? port : GetDefaultPort();
}

std::int32_t CPlugIn::GetNumControls() { return m_controls.GetCount(); }

CSNPlugInControl* CPlugIn::GetControl(std::int32_t number) {
  CSNPlugInControl* control = m_controls.ElementAt(number);
  return control ? control : GetDefaultControl();
}

CPlugInUserInterface* CPlugIn::GetUserInterface() {
  return m_userInterface ? m_userInterface.get() : GetDefaultUserInterface();
}

std::uint32_t CPlugIn::GetTypeCode() { return FourCC("    "); }

std::int32_t CPlugIn::OnBroadcast1(std::int32_t) { return 0; }
std::int32_t CPlugIn::OnBroadcast2(std::int32_t) { return 0; }
std::int32_t CPlugIn::OnBroadcast3(std::int32_t) { return 0; }
std::int32_t CPlugIn::OnBroadcast4(std::int32_t, std::int32_t) { return 0; }
std::int32_t CPlugIn::OnBroadcast5(std::uint8_t) { return 0; }
std::int32_t CPlugIn::OnBroadcast6(std::uint8_t) { return 0; }
std::int32_t CPlugIn::OnBroadcast7(std::uint8_t) { return 0; }

std::int32_t CPlugIn::Slot14(std::int32_t* out) {
  if (out) *out = 0;
  return 0;
}

std::int32_t CPlugIn::Slot57(std::intptr_t, std::intptr_t, std::int32_t* out) { return Slot14(out); }
std::int32_t CPlugIn::Slot58(std::intptr_t, std::intptr_t, std::int32_t* out) { return Slot14(out); }

// Grows or shrinks one side to count, then describes the plug-in again. A negative count is
// ignored and returns 0. From 2 to 4 it creates ports 3 and 4; from 4 to 2 it deletes 4 and then
// 3.
std::int32_t CPlugIn::SetNumPorts(PortSide side, std::int32_t count) {
  const bool inputs = side == PortSide::kInputs;
  if (count < 0) return 0;
  std::int32_t current = inputs ? GetNumInputs() : GetNumOutputs();
  // Permission is asked for a real change only, so setting the present count succeeds even on a
  // side that is fixed.
  if (count != current && !(inputs ? CanChangeInputs() : CanChangeOutputs())) {
    return inputs ? model_error::kInputsFixed : model_error::kOutputsFixed;
  }
  CSet<CPlugInPort*>& ports = inputs ? m_inputs : m_outputs;
  for (std::int32_t number = current + 1; number <= count; ++number) {
    CPlugInPort* port = inputs ? CreateInput(number) : CreateOutput(number);
    if (!port) return model_error::kNotCreated;
    ports.Add(port);
  }
  // Works from the highest number down, so the lower ports keep their places while the set
  // shrinks.
  for (std::int32_t number = current; number > count; --number) {
    CPlugInPort* port = inputs ? GetInput(number) : GetOutput(number);
    // GetInput and GetOutput may hand back the type's default port, which this plug-in does not
    // own and must not delete.
    if (!ports.Contains(port)) continue;
    ports.Remove(port);
    delete port;
  }
  DescribeToHost();
  return 0;
}

// Describes the ports, workers and the workers' data first, then the plug-in that refers to them,
// all between a begin and an end message. The returned result is that of the plug-in's own
// description; those of the parts are not passed on.
std::int32_t CPlugIn::DescribeToHost() {
  CSet<CPlugInData*> data;
  CSetIterator<CPlugInWorker*> worker;
  for (worker.Begin(m_workers); worker.IsValid(); worker.Next()) data.AddAll(worker.Current()->DataSet());

  SetDescribing(true);
  CSetIterator<CPlugInPort*> port;
  for (port.Begin(m_inputs); port.IsValid(); port.Next()) port.Current()->DescribeToHost();
  for (port.Begin(m_outputs); port.IsValid(); port.Next()) port.Current()->DescribeToHost();
  for (worker.Begin(m_workers); worker.IsValid(); worker.Next()) worker.Current()->DescribeToHost();
  CSetIterator<CPlugInData*> structure;
  for (structure.Begin(data); structure.IsValid(); structure.Next()) structure.Current()->DescribeToHost();

  CDescriptorBuilder builder;
  builder.AddWord(1);
  builder.AddWord(static_cast<std::uintptr_t>(m_spec.status));
  builder.AddWord(m_spec.productID);
  builder.AddWord(m_spec.typeID);
  builder.AddWord(m_spec.manufacturerID);
  builder.AddWord(m_spec.firstPlugIn);
  builder.AddSet(m_inputs);
  builder.AddSet(m_outputs);
  builder.AddSet(m_workers);
  // The leading :: picks the host service function; without it the name would find this member.
  std::int32_t result = ::DescribeToHost(this, builder.Build());
  SetDescribing(false);
  return result;
}

std::int32_t CPlugIn::SetDescribing(bool begin) {
  CDescriptorBuilder builder;
  // The first word tells the messages apart: 2 begins a description, 3 ends it, and 1 above
  // carries the plug-in itself.
  builder.AddWord(begin ? 2 : 3);
  return ::DescribeToHost(this, builder.Build());
}

std::int32_t CPlugIn::ClearInfo(SFicPlugInSpec* record) {
  // The cast makes the offset count in bytes: bytes 32 to 51 are cleared and the rest of the
  // record is left alone.
  if (record) std::memset(reinterpret_cast<std::uint8_t*>(record) + 32, 0, 20);
  return 0;
}

// The output is set to 0 even though the call reports that it is unsupported.
std::int32_t CPlugIn::GetFeature(std::int32_t* feature) {
  if (feature) *feature = 0;
  return model_error::kUnsupported;
}

// The default lookups below go through this check, so a plug-in without a type throws instead of
// following a null pointer.
CPlugInType* CPlugIn::OwningTypeOrThrow() const {
  if (!m_type) ThrowModelError(model_error::kNoOwningType);
  return m_type;
}

CPlugInPort* CPlugIn::GetDefaultPort() { return OwningTypeOrThrow()->GetDefaultPort(); }
CSNPlugInControl* CPlugIn::GetDefaultControl() { return OwningTypeOrThrow()->GetDefaultControl(); }
CPlugInUserInterface* CPlugIn::GetDefaultUserInterface() { return OwningTypeOrThrow()->GetDefaultUserInterface(); }

// The nothrow form gives null when memory runs out, which SetNumPorts turns into kNotCreated.
CPlugInPort* CPlugIn::CreateInput(std::int32_t number) { return new (std::nothrow) CPlugInInput(this, number); }
CPlugInPort* CPlugIn::CreateOutput(std::int32_t number) { return new (std::nothrow) CPlugInOutput(this, number); }

// Takes ownership and deletes any earlier interface, so pointers got from GetUserInterface before
// this call are no longer valid.
void CPlugIn::SetUserInterface(std::unique_ptr<CPlugInUserInterface> userInterface) {
  m_userInterface = std::move(userInterface);
}
