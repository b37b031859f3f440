#pragma once
// The notification centre: the list of registrations. Nothing in this system registers.
#include "VNotificationTuple.h"
#include "VObject.h"
#include "VObjectArrayTmpl.h"

namespace VFoundation {

class VNotificationCenter : public VObject {
 public:
  VNotificationCenter();
  ~VNotificationCenter() override;
  VNotificationCenter(const VNotificationCenter&) = delete;
  VNotificationCenter& operator=(const VNotificationCenter&) = delete;

  static VClass* StaticClass();

  // Released with the centre.
  VObjectArrayTmpl<VNotificationTuple>& Registrations() { return m_registrations; }

 private:
  VObjectArrayTmpl<VNotificationTuple> m_registrations;
};

}  // namespace VFoundation
