#pragma once
// What a control reports to: its owner, called synchronously on the UI thread with the
// shared event (or the root's own). Copy what you need out of the event before doing
// anything that may send another one.
#include <cstdint>

namespace VCtrl {

class CtrlEvent;

class ICtrlListener {
 public:
  virtual ~ICtrlListener() = default;
  // No sender reads the result.
  virtual std::int32_t OnEvent(CtrlEvent* event) = 0;
};

}  // namespace VCtrl
