#pragma once
// One installed font as the probe's font list knows it: its full name and its face
// (family) name.
#include "VObject.h"
#include "VString.h"

namespace VFoundation {

class VFontReference : public VObject {
 public:
  VFontReference();
  VFontReference(const char* fullName, const char* faceName);
  ~VFontReference() override;

  VFontReference(const VFontReference&) = delete;
  VFontReference& operator=(const VFontReference&) = delete;

  static VClass* StaticClass();

  const VString& GetFullName() const { return m_fullName; }
  const VString& GetFaceName() const { return m_faceName; }

 private:
  VString m_fullName;
  VString m_faceName;
};

}  // namespace VFoundation
