#pragma once
// The notification object: a name, two integers and the registration it came through.
#include <cstdint>

#include "INotification.h"
#include "VNotificationTuple.h"
#include "VObject.h"
#include "VObjectRef.h"
#include "VString.h"

namespace VFoundation {

class VNotification : public INotification, public VObject {
 public:
  // Empty name, both integers 0, no registration.
  VNotification();
  ~VNotification() override;
  VNotification(const VNotification&) = delete;
  VNotification& operator=(const VNotification&) = delete;

  // The factory gives the VObject part.
  static VClass* StaticClass();

  // INotification
  void SetName(const VString& name) override;
  void SetFirstInt(std::int32_t value) override;
  void SetSecondInt(std::int32_t value) override;
  VString* GetName() override;
  std::int32_t GetFirstInt() override;
  std::int32_t GetSecondInt() override;

  // Null unless a registration was set.
  VNotificationTuple* GetRegistration() const { return m_registration.Get(); }

 private:
  VString m_name;
  std::int32_t m_firstInt = 0;
  std::int32_t m_secondInt = 0;
  VObjectRef<VNotificationTuple> m_registration;
};

}  // namespace VFoundation
