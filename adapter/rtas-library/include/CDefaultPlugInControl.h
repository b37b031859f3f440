#pragma once
// What a plug-in hands out for a control it does not have: the type's substitute, built for
// the type's default plug-in and living as long as the type.
#include "CSNPlugInControl.h"

class CDefaultPlugInControl : public CSNPlugInControl {
 public:
  explicit CDefaultPlugInControl(CPlugIn* owner) : CSNPlugInControl(owner) {}
};
