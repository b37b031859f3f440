#pragma once
// The library's exception: one host error code, turned back into a routine result at the
// routine boundary.
#include <cstdint>

class CDAEError {
 public:
  explicit CDAEError(std::int32_t code) : m_code(code) {}
  virtual ~CDAEError() = default;
  CDAEError(const CDAEError&) = default;
  CDAEError& operator=(const CDAEError&) = default;

  std::int32_t GetCode() const { return m_code; }

 private:
  std::int32_t m_code;
};
