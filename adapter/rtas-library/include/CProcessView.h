#pragma once
// The view a derived process may install; the process owns it and only forwards to it.
#include "host_abi.h"

class CProcessView {
 public:
  CProcessView() = default;
  virtual ~CProcessView() = default;
  CProcessView(const CProcessView&) = delete;
  CProcessView& operator=(const CProcessView&) = delete;

  virtual void NotificationA() = 0;
  virtual void NotificationB() = 0;
  virtual void SetPort(OpaqueGrafPtr* port) = 0;
  virtual const Rect* GetRect() = 0;
  virtual void KeyDown(EventRecord* event, std::uint8_t* handled) = 0;
  virtual void MouseDown(EventRecord* event) = 0;
  virtual void Draw(Rect* rect) = 0;
};
