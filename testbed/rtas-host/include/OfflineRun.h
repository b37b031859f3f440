#pragma once
// The testbed host's offline (AudioSuite) pass over one instance: the selection lies in a
// host buffer; one input connection record over it names the range (first setting: start,
// second: length) and one output connection record points at the output buffer. Routine
// 101 copies the range onto the output, render steps (105) follow until the progress covers
// the range, then one auxiliary step (104); the connections are broken again. Main thread.
#include <cstdint>
#include <vector>

#include "RtasHostDriver.h"

namespace rtashost {

struct OfflineResult {
  std::int32_t connect = 0;    // the first connection error, else 0
  std::int32_t copyRange = 0;  // routine 101's answer
  std::int32_t steps = 0;      // render steps that made progress
  std::int32_t progress = 0;   // what the steps reported done
  std::int32_t stepError = 0;  // the first non-zero render step answer
  std::int32_t auxiliary = 0;  // routine 104's answer
};

class OfflineRun {
 public:
  OfflineRun(const PluginCopy& copy, std::uint32_t type, std::int32_t index)
      : m_copy(copy), m_type(type), m_index(index) {}

  // `output` must be as long as `input`; a step that reports no progress ends the pass.
  OfflineResult Process(std::vector<float>& input, std::vector<float>& output, std::int32_t start, std::int32_t length);
  // The output connection record as the pass left it.
  const SConnectionRecord& OutputRecord() const { return m_output; }

 private:
  std::intptr_t Call(std::uint32_t selector, std::vector<std::intptr_t> slots) const;

  const PluginCopy& m_copy;
  std::uint32_t m_type;
  std::int32_t m_index;
  SConnectionRecord m_input{};
  SConnectionRecord m_output{};
};

}  // namespace rtashost
