#pragma once
// A point in time: seconds since 1 January 1970.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VDate : public VObject {
 public:
  // The current time.
  explicit VDate(VClass* record = nullptr);
  explicit VDate(std::int64_t seconds, VClass* record = nullptr);
  ~VDate() override;
  VDate(const VDate&) = delete;
  VDate& operator=(const VDate&) = delete;

  static VClass* StaticClass();

  bool IsEqual(VObject* other) override;
  virtual bool IsEqualToDate(const VDate* other) const;
  virtual void SetDate(const VDate* other);

  std::int64_t GetSeconds() const { return m_seconds; }

  // Local time in the C library's asctime form without its newline,
  // e.g. "Thu Dec 10 04:28:26 2026".
  static void CurrentTimeText(VString& out);
  static void TimeText(std::int64_t seconds, VString& out);

 private:
  std::int64_t m_seconds;
};

}  // namespace VFoundation
