#pragma once
// A named notification carrying two integers. Nothing in this system posts or delivers
// one; the interface fixes what a notification holds.
#include <cstdint>

namespace VFoundation {

class VString;

class INotification {
 public:
  virtual ~INotification() = default;
  // Copies the text.
  virtual void SetName(const VString& name) = 0;
  virtual void SetFirstInt(std::int32_t value) = 0;
  virtual void SetSecondInt(std::int32_t value) = 0;
  // Owned by the notification.
  virtual VString* GetName() = 0;
  virtual std::int32_t GetFirstInt() = 0;
  virtual std::int32_t GetSecondInt() = 0;
};

}  // namespace VFoundation
