#pragma once
// The custom data of an adaptor plug-in: the render record (SRenderRecord's layout) that the
// host hands back to the render routine in word 2 of every instance block. Its seven fields
// are laid out by the smart-structure chain and set on the main thread before the adaptor
// describes itself; the host's shared copy is what the render reads.
#include <cstdint>

#include "CPlugInData.h"
#include "host_abi.h"

class CProcess;

class S_RTASP_CustomDataAdmin : public CPlugInData {
 public:
  S_RTASP_CustomDataAdmin();

  // Stores the seven fields in the record's order.
  void Fill(CProcess* process, std::intptr_t* inputs, std::intptr_t* outputs, std::int32_t inputCount,
            std::int32_t outputCount, std::int32_t sideChain, std::int32_t hostQuantum);

  std::int32_t ProcessOffset() const { return m_process; }
  std::int32_t InputsOffset() const { return m_inputs; }
  std::int32_t OutputsOffset() const { return m_outputs; }
  std::int32_t InputCountOffset() const { return m_inputCount; }
  std::int32_t OutputCountOffset() const { return m_outputCount; }
  std::int32_t SideChainOffset() const { return m_sideChain; }
  std::int32_t HostQuantumOffset() const { return m_hostQuantum; }

 private:
  std::int32_t m_process = 0;
  std::int32_t m_inputs = 0;
  std::int32_t m_outputs = 0;
  std::int32_t m_inputCount = 0;
  std::int32_t m_outputCount = 0;
  std::int32_t m_sideChain = 0;
  std::int32_t m_hostQuantum = 0;
};
