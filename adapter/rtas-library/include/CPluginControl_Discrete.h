#pragma once
// A control over a range of whole numbers; the master bypass control is one of these.
#include <string>

#include "CPluginControl.h"

class CPluginControl_Discrete : public CPluginControl {
 public:
  // The name may hold variants separated by line feeds, longest first. Starts at the default.
  CPluginControl_Discrete(std::uint32_t id, const char* name, std::int32_t minimum, std::int32_t maximum,
                          std::int32_t defaultValue, std::uint8_t flag);

  std::int32_t GetIntValue() const { return ToInt(GetValue()); }
  std::int32_t GetMin() const { return m_minimum; }
  std::int32_t GetMax() const { return m_maximum; }
  std::int32_t FromInt(std::int32_t n) const;
  std::int32_t ToInt(std::int32_t value) const;

  // 0 when both texts are equal ignoring case (two nulls are equal), non-zero otherwise.
  static std::int32_t CompareTextNoCase(const char* a, const char* b);

  std::uint32_t GetID() const override { return m_id; }
  std::int32_t GetDefaultValue() const override { return FromInt(m_default); }
  void SetDefaultValue(std::int32_t value) override { m_default = ToInt(value); }
  std::int32_t GetNumSteps() const override;
  // A decimal whole number, clamped to the range; text without digits reads as 0.
  std::int32_t ValueFromText(const char* text) const override;
  bool IsValidTextCharacter(char c) const override;
  void GetNameOfLength(char* buffer, std::int32_t maximum, std::uint32_t surface) const override;
  std::int32_t Routine82() const override { return 0; }
  std::int32_t Routine89() const override { return 0; }
  std::int32_t Routine88() const override { return 0; }
  // The whole number in decimal, or "*" when it does not fit.
  void GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const override;
  std::uint8_t GetFlags() const override { return m_flag; }

 protected:
  // At most `maximum` characters of the text, zero-filled up to and including position
  // `maximum` (the buffer holds maximum + 1 bytes).
  static void WriteValueText(char* buffer, std::int32_t maximum, const char* text);

 private:
  std::uint32_t m_id;
  std::string m_name;
  bool m_hasName;
  std::int32_t m_minimum;
  std::int32_t m_maximum;
  std::int32_t m_default;
  std::uint8_t m_flag;
};
