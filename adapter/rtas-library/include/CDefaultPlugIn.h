#pragma once
// A type's substitute plug-in: it keeps its own port counts (both 0) and refuses changes and
// broadcasts with -7026.
#include "CPlugIn.h"

class CDefaultPlugIn : public CPlugIn {
 public:
  CDefaultPlugIn(const SPlugInSpec& spec, CPlugInType* type) : CPlugIn(spec, type) {}

  std::int32_t GetNumInputs() override { return m_inputCount; }
  std::int32_t SetNumInputs(std::int32_t count) override;
  std::int32_t GetNumOutputs() override { return m_outputCount; }
  std::int32_t SetNumOutputs(std::int32_t count) override;
  std::int32_t OnBroadcast1(std::int32_t value) override;
  std::int32_t OnBroadcast2(std::int32_t value) override;
  std::int32_t OnBroadcast3(std::int32_t value) override;
  std::int32_t OnBroadcast4(std::int32_t first, std::int32_t second) override;
  std::int32_t OnBroadcast5(std::uint8_t value) override;
  std::int32_t OnBroadcast6(std::uint8_t value) override;
  std::int32_t OnBroadcast7(std::uint8_t value) override;

 private:
  std::int32_t m_inputCount = 0;
  std::int32_t m_outputCount = 0;
};
