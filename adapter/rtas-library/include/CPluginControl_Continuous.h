#pragma once
// A control over a real-valued range, shown with a unit and a scaled prefix ("1.2 kHz").
#include <string>

#include "CPluginControl.h"

// One entry of a prefix table: name and the factor it stands for, in rising factor order.
struct SUnitPrefix {
  const char* name;
  double factor;
};

class CPluginControl_Continuous : public CPluginControl {
 public:
  // `prefixEnd` is one past the last prefix entry; both null means no table. The name may
  // hold variants separated by line feeds, longest first.
  CPluginControl_Continuous(std::uint32_t id, const char* name, double minimum, double maximum, double defaultValue,
                            std::uint8_t flags, const SUnitPrefix* prefixFirst, const SUnitPrefix* prefixEnd);

  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  void SetRange(double minimum, double maximum);
  std::int32_t GetDecimals() const { return m_decimals; }
  void SetDecimals(std::int32_t decimals);
  double GetContinuousValue() const { return ControlToContinuous(GetValue()); }

  std::uint32_t GetID() const override { return m_id; }
  std::int32_t GetDefaultValue() const override { return ContinuousToControl(m_default); }
  void SetDefaultValue(std::int32_t value) override { m_default = ControlToContinuous(value); }
  std::int32_t ValueFromText(const char* text) const override;
  bool IsValidTextCharacter(char c) const override;
  void GetNameOfLength(char* buffer, std::int32_t maximum, std::uint32_t surface) const override;
  std::int32_t Routine82() const override { return 0; }
  std::int32_t Routine89() const override { return 0; }
  std::int32_t Routine88() const override { return 1; }
  void GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const override;
  std::uint8_t GetFlags() const override { return m_flags; }

  virtual std::int32_t ContinuousToControl(double x) const = 0;
  virtual double ControlToContinuous(std::int32_t value) const = 0;

 protected:
  // The unit shown after the number (empty until a subclass sets one).
  void SetUnit(const char* unit) { m_unit = unit ? unit : ""; }
  const std::string& GetUnit() const { return m_unit; }

 private:
  std::uint32_t m_id;
  std::string m_name;
  bool m_hasName;
  double m_minimum;
  double m_maximum;
  double m_default;
  std::uint8_t m_flags;
  std::int32_t m_decimals = 1;
  std::string m_unit;
  const SUnitPrefix* m_prefixFirst;
  const SUnitPrefix* m_prefixEnd;
};
