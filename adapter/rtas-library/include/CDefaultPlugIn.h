/*
 * Overrides the base plug-in's port counts, broadcasts and part of its numbered requests, so a
 * caller holding the substitute through a CPlugIn pointer gets these answers by virtual dispatch.
 * The numbered requests answer inline with one constant, reading no state.
 */
#pragma once
// A type's substitute plug-in: it keeps its own port counts (both 0) and refuses changes,
// broadcasts and the requests the base does not know with -7026.
#include "CPlugIn.h"

class CDefaultPlugIn : public CPlugIn {
 public:
  // The spec and type go only to the base; the counts here start at 0 whatever the spec says.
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
  // The arguments are unnamed because none is read: nothing is written through them, so the result
  // code is the whole answer.
  std::int32_t Slot25(std::intptr_t, std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot27(std::intptr_t, std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot29() override { return model_error::kUnsupported; }
  std::int32_t Slot30(std::intptr_t, std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot32(std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot33(std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot34(std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot45(std::intptr_t, std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot46(std::intptr_t, std::intptr_t) override { return model_error::kUnsupported; }

 private:
  // The constructor sets neither count, so without these initializers the getters would return
  // indeterminate values.
  std::int32_t m_inputCount = 0;
  std::int32_t m_outputCount = 0;
};
