#pragma once
// A render worker of an older-model plug-in: the routine the host calls on its audio thread,
// the ports it renders, the data structures it reads and a name. It joins its owner's
// worker set and registers with the host (kind 7) while it lives; its sets never own their
// elements.
#include <cstdint>

#include "CSet.h"
#include "host_abi.h"

class CPlugIn;
class CPlugInData;
class CPlugInPort;

class CPlugInWorker {
 public:
  // The name is the owner's text and must live as long as the worker.
  CPlugInWorker(CPlugIn* owner, PlugInRenderRoutine routine, const char* name);
  virtual ~CPlugInWorker();
  CPlugInWorker(const CPlugInWorker&) = delete;
  CPlugInWorker& operator=(const CPlugInWorker&) = delete;

  // The words 1, routine, 4, the data, input, output and other sets, the name pointer.
  virtual std::int32_t DescribeToHost();

  CSet<CPlugInData*>& DataSet() { return m_data; }
  CSet<CPlugInPort*>& InputSet() { return m_inputs; }
  CSet<CPlugInPort*>& OutputSet() { return m_outputs; }
  CSet<void*>& OtherSet() { return m_others; }
  CPlugIn* GetOwner() const { return m_owner; }
  PlugInRenderRoutine GetRoutine() const { return m_routine; }
  const char* GetName() const { return m_name; }

 private:
  CSet<CPlugInData*> m_data;
  CSet<CPlugInPort*> m_inputs;
  CSet<CPlugInPort*> m_outputs;
  CSet<void*> m_others;
  CPlugIn* m_owner;
  PlugInRenderRoutine m_routine;
  const char* m_name;
};
