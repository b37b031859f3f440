#pragma once
// A server that runs jobs. The class exists as a record only: it has no factory
// and nothing in this system makes one.
#include "VObject.h"

namespace VFoundation {

class VJobServer : public VObject {
 public:
  static VClass* StaticClass();

 protected:
  VJobServer();
  ~VJobServer() override;
};

}  // namespace VFoundation
