#pragma once
// An observer registration of the notification centre. The class exists as a record and
// an element type; it has no factory and nothing makes one.
#include "VObject.h"

namespace VFoundation {

class VNotificationTuple : public VObject {
 public:
  static VClass* StaticClass();

 protected:
  VNotificationTuple();
  ~VNotificationTuple() override;
};

}  // namespace VFoundation
