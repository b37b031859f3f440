#pragma once
// The library's exception: an id, the object that raised it (not retained) and a text.
// Thrown by value, caught by reference.
#include <cstdint>

#include "VObject.h"
#include "VString.h"

namespace VFoundation {

class VException : public VObject {
 public:
  // Both constructors set the process-wide raised flag.
  VException(std::int32_t id = 0, VObject* source = nullptr, const char* description = nullptr,
             VClass* record = nullptr);
  VException(const VException& other);
  VException& operator=(const VException& other);
  ~VException() override;

  static VClass* StaticClass();

  // "Exception id: %i src: %s descr: %s", with "Unknown" without a source.
  VString Description() override;

  std::int32_t GetId() const { return m_id; }
  VObject* GetSource() const { return m_source; }
  const VString& GetDescription() const { return m_description; }

  static bool WasRaised();
  static void SetRaised(bool raised);

 private:
  std::int32_t m_id;
  VObject* m_source;
  VString m_description;
};

}  // namespace VFoundation
