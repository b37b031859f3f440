#pragma once
// The probe's revision lets a class record carry a hook that creates, initialises and
// finalises in place of the record's own functions.

namespace VFoundation {

class VClass;
class VObject;

class VClassHook {
 public:
  virtual ~VClassHook() = default;
  virtual VObject* CreateInstance(VClass* record) = 0;
  virtual void Initialize(VClass* record) = 0;
  virtual void Finalize(VClass* record) = 0;
};

}  // namespace VFoundation
