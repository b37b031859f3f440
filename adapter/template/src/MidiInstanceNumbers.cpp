/*
 * Hands out the smallest free positive number by walking a sorted list until a gap shows. Both
 * functions rely on that order, and neither locks.
 */
#include "MidiInstanceNumbers.h"

#include <algorithm>
#include <vector>

namespace {

// Sorted; one list per loaded copy.
std::vector<std::int32_t>& NumbersInUse() {
  static std::vector<std::int32_t> numbers;
  return numbers;
}

}  // namespace

std::int32_t TakeMidiInstanceNumber() {
  std::vector<std::int32_t>& numbers = NumbersInUse();
  std::int32_t expected = 1;
  // With 1, 2 and 4 in use the walk stops at 4 with 3 expected; without a gap it ends one past the
  // last number.
  for (std::int32_t number : numbers) {
    if (number != expected) break;
    ++expected;
  }
  numbers.insert(std::lower_bound(numbers.begin(), numbers.end(), expected), expected);
  return expected;
}

void GiveBackMidiInstanceNumber(std::int32_t number) {
  std::vector<std::int32_t>& numbers = NumbersInUse();
  auto found = std::lower_bound(numbers.begin(), numbers.end(), number);
  // A number not in use is ignored.
  if (found != numbers.end() && *found == number) numbers.erase(found);
  if (numbers.empty()) numbers.shrink_to_fit();
}
