#pragma once
// The template's group: named and identified from the copy's placeholder fields, with one
// effect type per channel layout the configured output configuration allows.
#include "CEffectGroup.h"

class CTemplateNoUIGroup : public CEffectGroup {
 public:
  CTemplateNoUIGroup();
  ~CTemplateNoUIGroup() override;

  void Initialize() override;
  void CreateEffectTypes() override;
};
