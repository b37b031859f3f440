#pragma once
// The library's text object: an 8-bit, NUL-terminated text in a heap buffer whose
// capacity grows in steps of 128 bytes. Released strings are recycled through a pool.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VString : public VObject {
 public:
  VString();
  explicit VString(const char* text);
  VString(const VString& other);
  VString& operator=(const VString& other);
  ~VString() override;

  static VClass* StaticClass();

  // Pooled factories; the caller releases what they return.
  static VString* Create();
  static VString* CreateWithString(const char* text);
  // One shared empty string, never released.
  static VString* EmptyString();

  // VObject
  std::int32_t Release() override;
  VString* Copy() override;
  void Serialize(VAIFile& file) override;
#ifdef FOUNDATION_PROBE_REVISION
  // Under 11 characters the attribute "string", longer texts the element's text. Reading
  // takes the attribute, else the text, else the empty text.
#else
  // The attribute "string"; an absent one reads as the empty text.
#endif
  bool SerializeAsXML(VXMLFile& file) override;
  VString Description() override;
  bool IsEqual(VObject* other) override;

  virtual bool IsEqualToCString(const char* text);
  virtual bool IsEqualToString(const VString& other);
  virtual bool IsNotEqualToCString(const char* text);
  virtual bool IsNotEqualToString(const VString& other);
  virtual bool IsEmpty();
#ifdef FOUNDATION_PROBE_REVISION
  // True when this text sorts before the other by plain byte comparison; false for null.
  virtual bool IsLessThanCString(const char* text);
  virtual bool IsLessThanString(const VString& other);
#endif

  // Reading. Without a buffer (a failed allocation) the text reads as empty.
  const char* CString() const { return m_buffer ? m_buffer : ""; }
  std::uint32_t Length() const { return m_length; }
  std::uint32_t Capacity() const { return m_capacity; }
  // The NUL at index Length(), and 0 beyond.
  char CharacterAt(std::int32_t index) const;
  std::int32_t IndexOfCharacter(char c) const;
  // atoi of the text; with round, atof rounded to nearest with halves upward.
  std::int32_t IntValue(bool round = false) const;
  double DoubleValue() const;

  // Changing.
  void Clear(std::uint32_t size);
  void Reserve(std::uint32_t size);
  void SetString(const char* text);
  // The caller guarantees n readable characters.
  void SetStringWithLength(const char* text, std::uint32_t n);
  void Assign(const VString& other);
  void SetCharacter(char c);
  VString& Append(const char* text);
  VString& Append(const VString& text);
  VString& AppendCharacter(char c);
  VString& AppendInt(std::int32_t n);
  VString& AppendDescription(VObject* object);
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetInt(std::int32_t n);
  void SetDouble(double x);

  // Paths, with the native separator '/'.
  void AppendPathComponent(const char* part);
  void AppendPathComponent(const VString& part);
  void RemoveLastPathComponent();
  VString* LastPathComponent() const;
  void LastPathComponent(VString& out) const;
  VString* RightSubstring(std::uint32_t n) const;
  void RightSubstring(std::uint32_t n, VString& out) const;
  // True, and the rest in out, when the text begins with prefix (case-sensitive).
  bool StripPrefix(const char* prefix, VString& out) const;

 private:
  friend class ObjectPool;

  // Replaces a missing or too small buffer; false when memory is short.
  bool Grow(std::uint32_t size, bool keepText);

  char* m_buffer = nullptr;
  std::uint32_t m_length = 0;
  std::uint32_t m_capacity = 0;
  bool m_inPool = false;
};

}  // namespace VFoundation
