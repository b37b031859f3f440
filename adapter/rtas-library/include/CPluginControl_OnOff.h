#pragma once
// A two-step control (0 off, 1 on) that reads and shows the names of its two states.
#include "CPluginControl_Discrete.h"

class CPluginControl_OnOff : public CPluginControl_Discrete {
 public:
  // When either state name is null both become "On" and "Off"; longer names are cut.
  CPluginControl_OnOff(std::uint32_t id, const char* name, std::int32_t defaultValue, std::uint8_t flag,
                       const char* onName, const char* offName);

  std::int32_t GetNumSteps() const override { return 2; }
  // The on name (any case) reads as 1; every other text as 0.
  std::int32_t ValueFromText(const char* text) const override;
  bool IsValidTextCharacter(char c) const override;
  // The state's name, or "1"/"0" when fewer than two characters fit.
  void GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const override;

 private:
  static constexpr std::size_t kNameBytes = 255;
  char m_onName[kNameBytes];
  char m_offName[kNameBytes];
};
