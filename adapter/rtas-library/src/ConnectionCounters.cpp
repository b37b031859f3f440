/*
 * Carries the sampleCount of the first source over to the accumulator and to the targets, then
 * sets the count of every source to 0. The arrays hold record addresses as integers, with 0 for no
 * record.
 */
#include "ConnectionCounters.h"

#include "host_abi.h"

namespace {

SConnectionRecord* RecordAt(const std::intptr_t* values, std::int32_t place) {
  return reinterpret_cast<SConnectionRecord*>(values[place]);
}

// Counters come from the host: they wrap instead of overflowing.
std::int32_t Added(std::int32_t value, std::int32_t counter) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(counter));
}

}  // namespace

void MoveConnectionCounters(const std::intptr_t* sources, const std::intptr_t* targets, std::int32_t* accumulator,
                            std::int32_t sourceCount, std::int32_t targetCount) {
  const SConnectionRecord* first = sources && sourceCount > 0 ? RecordAt(sources, 0) : nullptr;
  // Copied before anything is written, so a record that is both source and target cannot change
  // the amount halfway.
  const std::int32_t counter = first ? first->sampleCount : 0;
  if (accumulator) *accumulator = Added(*accumulator, counter);
  for (std::int32_t i = 0; targets && i < targetCount; ++i) {
    if (SConnectionRecord* target = RecordAt(targets, i)) target->sampleCount = Added(target->sampleCount, counter);
  }
  // Runs last, so a record that is also a target ends at 0.
  for (std::int32_t i = 0; sources && i < sourceCount; ++i) {
    if (SConnectionRecord* source = RecordAt(sources, i)) source->sampleCount = 0;
  }
}
