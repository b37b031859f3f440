/*
 * Runs a plug-in instance step by step over a whole input buffer instead of block by block.
 * Process connects the input, then the output, makes the range call and repeats selector 105 until
 * the progress reaches the requested length. Call puts the instance's type and index before the
 * given slots, so callers list only the rest.
 */
#include "OfflineRun.h"

namespace rtashost {

std::intptr_t OfflineRun::Call(std::uint32_t selector, std::vector<std::intptr_t> slots) const {
  slots.insert(slots.begin(), {static_cast<std::intptr_t>(m_type), m_index});
  return m_copy.Call(selector, slots);
}

OfflineResult OfflineRun::Process(std::vector<float>& input, std::vector<float>& output, std::int32_t start,
                                  std::int32_t length) {
  OfflineResult result;
  const auto samples = static_cast<std::int32_t>(input.size());
  m_input = SConnectionRecord{input.data(), samples, start, length};
  m_output = SConnectionRecord{output.data(), samples, 0, 0};
  result.connect = static_cast<std::int32_t>(Call(30, {1, reinterpret_cast<std::intptr_t>(&m_input)}));
  if (result.connect == 0)
    result.connect = static_cast<std::int32_t>(Call(31, {1, reinterpret_cast<std::intptr_t>(&m_output)}));
  if (result.connect != 0) return result;
  result.copyRange = static_cast<std::int32_t>(Call(101, {}));
  while (result.progress < length) {
    const std::int32_t before = result.progress;
    result.stepError = static_cast<std::int32_t>(Call(105, {reinterpret_cast<std::intptr_t>(&result.progress)}));
    // A step that succeeds without advancing ends the loop uncounted, so a stalled plug-in cannot
    // hang it.
    if (result.stepError != 0 || result.progress <= before) break;
    ++result.steps;
  }
  std::int32_t auxiliary = 0;
  result.auxiliary = static_cast<std::int32_t>(Call(104, {reinterpret_cast<std::intptr_t>(&auxiliary)}));
  Call(32, {1});
  Call(33, {1});
  return result;
}

}  // namespace rtashost
