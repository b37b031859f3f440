#pragma once
// The routine frame: functors that hold one group operation with its arguments, the runner
// that brackets host calls, and the barrier that turns every exception into a host code.
#include <cstdint>
#include <tuple>
#include <utility>

#include "CProcessGroupInterface.h"
#include "GroupSingleton.h"

struct SGenFuncRetLong {
  virtual std::int32_t Invoke() = 0;

 protected:
  ~SGenFuncRetLong() = default;
};

// One group member operation and its argument values, built on the routine's stack.
template <class... Args>
struct SArgGroupFunc final : SGenFuncRetLong {
  static_assert(sizeof...(Args) <= 6, "longer argument lists travel in specifier records");
  using Member = std::int32_t (CProcessGroupInterface::*)(Args...);

  SArgGroupFunc(Member member, Args... args) : m_member(member), m_args(args...) {}

  std::int32_t Invoke() override {
    return std::apply([this](Args... args) { return (GetProcessGroup()->*m_member)(args...); }, m_args);
  }

 private:
  Member m_member;
  std::tuple<Args...> m_args;
};

using S0ArgGroupFunc = SArgGroupFunc<>;
template <class A1>
using S1ArgGroupFunc = SArgGroupFunc<A1>;
template <class A1, class A2>
using S2ArgGroupFunc = SArgGroupFunc<A1, A2>;
template <class A1, class A2, class A3>
using S3ArgGroupFunc = SArgGroupFunc<A1, A2, A3>;
template <class A1, class A2, class A3, class A4>
using S4ArgGroupFunc = SArgGroupFunc<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5>
using S5ArgGroupFunc = SArgGroupFunc<A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6>
using S6ArgGroupFunc = SArgGroupFunc<A1, A2, A3, A4, A5, A6>;

// Marks where the library would serialise against the host; locks nothing on this platform.
class LibraryLockGuard {
 public:
  LibraryLockGuard(std::uintptr_t owner, bool flag) : m_owner(owner), m_flag(flag) {}
  LibraryLockGuard(const LibraryLockGuard&) = delete;
  LibraryLockGuard& operator=(const LibraryLockGuard&) = delete;

 private:
  [[maybe_unused]] std::uintptr_t m_owner;
  [[maybe_unused]] bool m_flag;
};

// Runs the functor: out of memory -9006, a CDAEError its code, anything else -7401.
std::int32_t CallGroupFuncGuarded(SGenFuncRetLong& functor) noexcept;
// Brackets the call with the group's host-call hooks when `notify` is set and the interface
// version is not 0. Without a group nothing is called and the answer is -7003.
std::int32_t RunGroupFunc(SGenFuncRetLong& functor, bool lock, bool notify) noexcept;
