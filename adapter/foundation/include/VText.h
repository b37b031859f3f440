#pragma once
// A coloured text for the widget toolkit. Released texts go back to a class pool and come
// out again as their last user left them.
#include <cstdint>

#include "VColour.h"
#include "VObject.h"

namespace VFoundation {

class VCriticalSection;
class VString;

class VText : public VObject {
 public:
  // Black, no text, nothing attached.
  VText();
  ~VText() override;

  VText(const VText&) = delete;
  VText& operator=(const VText&) = delete;

  static VClass* StaticClass();

  // The last pooled text, retained and out of the pool with its state unchanged, or a
  // new one. Waits for the pool lock as long as it takes. The caller releases it.
  static VText* CreateInstance();

  // Pools the text when this is the last reference and the pool lock comes within 10 ms;
  // otherwise an ordinary release.
  std::int32_t Release() override;

  // The owned string is made on first use.
  void SetText(const char* text);
  void SetString(const VString& text);
  // Null until a text was set.
  VString* GetString() const { return m_text; }
  const char* GetText() const;

  // Components and name.
  void SetColour(const VColour& colour);
  const VColour& GetColour() const { return m_colour; }

  // An object kept with the text (retained) and released with it.
  void SetAttachedObject(VObject* object);
  VObject* GetAttachedObject() const { return m_attached; }

  // The pool, for inspection: texts waiting in it and the lock that guards it (null until
  // the class record exists).
  static std::int32_t PooledCount();
  static VCriticalSection* PoolLock();

 private:
  VColour m_colour;
  VString* m_text = nullptr;
  VObject* m_attached = nullptr;
  bool m_inPool = false;
};

}  // namespace VFoundation
