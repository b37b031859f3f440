/*
 * Overridden operations hand their name and arguments to Record, which appends them to one list in
 * call order and may throw before the status is returned. A test sets the answers or the thrower
 * first and reads the list afterwards. Entering and leaving host calls stay out of that list and
 * only move counters.
 */
#pragma once
// A group that records every operation it is asked for, with its arguments widened to 64
// bits, and answers a settable status (or throws a settable exception).
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "CProcessGroupInterface.h"

struct RecordedCall {
  std::string operation;
  std::vector<std::int64_t> arguments;
};

// Pointers are kept as addresses, not as what they point to. Signed values keep their sign, while
// an unsigned 0xFFFFFFFF becomes 4294967295, not -1.
template <class T>
std::int64_t Widen(T value) {
  if constexpr (std::is_same_v<T, Point>) {
    return static_cast<std::int64_t>(PointToSlot(value));
  } else if constexpr (std::is_pointer_v<T>) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
  } else {
    return static_cast<std::int64_t>(value);
  }
}

class RecordingGroup : public CProcessGroupInterface {
 public:
  std::vector<RecordedCall> calls;
  std::int32_t status = 0;
  std::intptr_t valueAnswer = 0;
  std::function<void()> thrower;
  int enterCalls = 0;
  int leaveCalls = 0;
  int depth = 0;

  template <class... Args>
  void Record(const char* operation, Args... args) {
    // Recording comes before the throw, so a failing call is still listed.
    calls.push_back({operation, {Widen(args)...}});
    if (thrower) thrower();
  }

// The comma appears only when there are arguments, so an operation without any expands to a valid
// Record("name").
#define PI_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#define PI_GROUP_OP(name, params, args) \
  std::int32_t name params override {   \
    Record(#name PI_COMMA_ARGS args);   \
    return status;                      \
  }
#include "group_operations.def"
#undef PI_GROUP_OP

  std::int32_t GetTypeIDs(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                          std::uint32_t* typeID) override {
    Record("GetTypeIDs", typeIndex, manufacturer, product, typeID);
    return status;
  }
  std::intptr_t Routine73(std::uint32_t type, std::int32_t index, std::int32_t control,
                          SFicTDMAutoElem*** elements) override {
    Record("Routine73", type, index, control, elements);
    return valueAnswer;
  }
  std::intptr_t Routine74(std::uint32_t type, std::int32_t index, std::int32_t control, void** data) override {
    Record("Routine74", type, index, control, data);
    return valueAnswer;
  }
  std::int32_t EnterHostCall() override {
    ++enterCalls;
    return ++depth;
  }
  // A leave without an enter is counted, but the depth stays at 0.
  std::int32_t LeaveHostCall() override {
    ++leaveCalls;
    if (depth > 0) --depth;
    return depth;
  }
};
