#pragma once
// The place of a virtual operation in its class's table of operations, for tests that pin
// the order of a class's operations. Under the Itanium C++ ABI (GCC and Clang on Linux) a
// pointer to a virtual member holds 1 plus the operation's byte offset in that table.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testsupport {

// -1 for a member that is not virtual.
template <typename Member>
std::ptrdiff_t VirtualPlace(Member member) {
  struct Raw {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  };
  static_assert(sizeof(Member) == sizeof(Raw), "a pointer to a member function");
  Raw raw;
  std::memcpy(&raw, &member, sizeof raw);
  if ((raw.pointer & 1u) == 0) return -1;
  return static_cast<std::ptrdiff_t>((raw.pointer - 1) / sizeof(void*));
}

}  // namespace testsupport
