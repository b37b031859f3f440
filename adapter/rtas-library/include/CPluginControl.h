#pragma once
// One automatable parameter of a process as the host sees it. The host exchanges values in
// the signed 32-bit control-value form whose full range covers the control's whole range.
#include <cstdint>

class CPluginControl {
 public:
  CPluginControl() = default;
  virtual ~CPluginControl() = default;
  CPluginControl(const CPluginControl&) = delete;
  CPluginControl& operator=(const CPluginControl&) = delete;

  std::int32_t GetValue() const { return m_value; }
  void SetValue(std::int32_t value) { m_value = value; }

  virtual std::uint32_t GetID() const = 0;
  virtual std::int32_t GetDefaultValue() const = 0;
  virtual void SetDefaultValue(std::int32_t) {}
  virtual std::int32_t GetNumSteps() const = 0;
  // The control value a text names; throws CDAEError -7401 for text it cannot read.
  virtual std::int32_t ValueFromText(const char* text) const = 0;
  virtual bool IsValidTextCharacter(char c) const = 0;
  // Zero-terminated name of at most `maximum` characters; the buffer holds maximum + 1.
  virtual void GetNameOfLength(char* buffer, std::int32_t maximum, std::uint32_t surface) const = 0;
  virtual std::int32_t Routine82() const = 0;
  virtual std::int32_t Routine89() const = 0;
  virtual std::int32_t Routine88() const = 0;
  // Zero-terminated text of at most `maximum` characters; the buffer holds maximum + 1.
  virtual void GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const = 0;
  virtual std::uint8_t GetFlags() const = 0;

 private:
  std::int32_t m_value = -2147483647 - 1;
};
