/*
 * Describes a record of three pointers and four long values. The constructor registers the address
 * of each field in turn, and Fill later stores a value in each one through SetPointer or SetLong,
 * matching the way it was registered.
 */
#include "S_RTASP_CustomDataAdmin.h"

#include "CProcess.h"

S_RTASP_CustomDataAdmin::S_RTASP_CustomDataAdmin() {
  AddPointerField(&m_process)
      .AddPointerField(&m_inputs)
      .AddPointerField(&m_outputs)
      .AddLongField(&m_inputCount)
      .AddLongField(&m_outputCount)
      .AddLongField(&m_sideChain)
      .AddLongField(&m_hostQuantum);
}

void S_RTASP_CustomDataAdmin::Fill(CProcess* process, std::intptr_t* inputs, std::intptr_t* outputs,
                                   std::int32_t inputCount, std::int32_t outputCount, std::int32_t sideChain,
                                   std::int32_t hostQuantum) {
  SetPointer(m_process, process);
  SetPointer(m_inputs, inputs);
  SetPointer(m_outputs, outputs);
  SetLong(m_inputCount, inputCount);
  SetLong(m_outputCount, outputCount);
  SetLong(m_sideChain, sideChain);
  SetLong(m_hostQuantum, hostQuantum);
}
