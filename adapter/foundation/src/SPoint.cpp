#include "SPoint.h"

namespace VFoundation {

namespace {
// Wide arithmetic, narrowed modulo 2^32: no signed overflow.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(value); }
}  // namespace

void SPoint::Add(const SPoint& other, SPoint& result) const {
  result.x = Wrap(std::int64_t{x} + other.x);
  result.y = Wrap(std::int64_t{y} + other.y);
}

void SPoint::Subtract(const SPoint& other, SPoint& result) const {
  result.x = Wrap(std::int64_t{x} - other.x);
  result.y = Wrap(std::int64_t{y} - other.y);
}

}  // namespace VFoundation
