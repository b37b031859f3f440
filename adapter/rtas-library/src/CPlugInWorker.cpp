/*
 * Ties a render routine to the data, inputs, outputs and other objects it uses, and describes them
 * to the host. The name is kept as a pointer, so its text must outlive the worker.
 */
#include "CPlugInWorker.h"

#include "CDescriptorBuilder.h"
#include "CPlugIn.h"
#include "HostStructureService.h"

CPlugInWorker::CPlugInWorker(CPlugIn* owner, PlugInRenderRoutine routine, const char* name)
    : m_owner(owner), m_routine(routine), m_name(name) {
  owner->WorkerSet().Add(this);
  RegisterWithHost(this, plugin_kind::kWorker);
}

CPlugInWorker::~CPlugInWorker() {
  m_owner->WorkerSet().Remove(this);
  UnregisterFromHost(this);
}

std::int32_t CPlugInWorker::DescribeToHost() {
  CDescriptorBuilder builder;
  builder.AddWord(1);
  builder.AddPointer(reinterpret_cast<const void*>(m_routine));
  builder.AddWord(4);
  builder.AddSet(m_data);
  builder.AddSet(m_inputs);
  builder.AddSet(m_outputs);
  builder.AddSet(m_others);
  builder.AddPointer(m_name);
  return ::DescribeToHost(this, builder.Build());
}
