#pragma once
// A URL held as text. The class record initialises libcurl's global state; no transfer
// is ever made.
#include "VObject.h"

namespace VFoundation {

class VURL : public VObject {
 public:
  // An empty text from the string pool.
  VURL();
  // A new pooled text holding the other's.
  VURL(const VURL& other);
  VURL& operator=(const VURL&) = delete;
  ~VURL() override;

  static VClass* StaticClass();
  // Whether libcurl's global initialisation succeeded; false before the record exists.
  static bool IsCurlInitialized();

  // VObject
  VURL* Copy() override;
  // Only another URL with an equal text: never a plain string.
  bool IsEqual(VObject* other) override;

  // Copies the other's text; returns this.
  virtual VURL* SetFromURL(const VURL& other);
  virtual bool IsEqualToURL(const VURL& other);

  // Empty when the pool could not give a string.
  const char* GetText() const;
  void SetText(const char* text);

 private:
  VString* m_text;
};

}  // namespace VFoundation
