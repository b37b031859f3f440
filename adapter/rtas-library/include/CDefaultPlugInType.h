#pragma once
// A group's substitute type: it makes and removes no plug-ins (-7055).
#include "CPlugInType.h"

class CDefaultPlugInType : public CPlugInType {
 public:
  explicit CDefaultPlugInType(CPlugInGroup* group) : CPlugInType(group) {}

  std::int32_t AddPlugIn(std::int32_t* id) override;
  std::int32_t RemovePlugIn(std::int32_t id) override;
};
