#pragma once
// What a plug-in without a user interface hands out: the type's substitute.
#include "CPlugInUserInterface.h"

class CDefaultPlugInUserInterface : public CPlugInUserInterface {
 public:
  explicit CDefaultPlugInUserInterface(CPlugIn* owner) : CPlugInUserInterface(owner) {}
};
