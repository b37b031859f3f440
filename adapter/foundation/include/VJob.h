#pragma once
// A unit of background work. The class exists as a record only: it has no factory
// and nothing in this system makes one.
#include "VObject.h"

namespace VFoundation {

class VJob : public VObject {
 public:
  static VClass* StaticClass();

 protected:
  VJob();
  ~VJob() override;
};

}  // namespace VFoundation
