#pragma once
// A tagged value: a boolean, character, integer, double, string, object or raw pointer
// that converts between its forms and serialises itself.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VString;

class VValue : public VObject {
 public:
  enum Type : std::int32_t {
    kUnknown = 0,
    kBool = 1,
    kChar = 2,
    kInt = 3,
    kDouble = 4,
    kString = 5,   // a string of the value's own
    kObject = 6,   // retained
    kPointer = 7,  // not owned
  };

  VValue();
  explicit VValue(std::int32_t value);
  VValue(const VValue& other);
  VValue& operator=(const VValue&) = delete;
  ~VValue() override;

  static VClass* StaticClass();

  // VObject
  VValue* Copy() override;
  // The type as 16 bits, then the payload of booleans, characters, integers and doubles.
  void Serialize(VAIFile& file) override;
  // Same class, same type and equal payloads.
  bool IsEqual(VObject* other) override;
  // "type" with the type's name and "value" with the payload; an object value as a
  // nested "object" element. Reading never keeps the payload held before.
  bool SerializeAsXML(VXMLFile& file) override;

  // Takes the other's payload: its text into this value's own string, a Copy of its
  // object. A value of unknown type changes nothing.
  virtual void SetValue(const VValue& other);

  Type GetType() const { return m_type; }

  // Each releases a held string or object.
  void SetBool(bool value);
  void SetChar(char value);
  void SetInt(std::int32_t value);
  void SetDouble(double value);
  void SetPointer(void* pointer);
  // Retains the object; the object already held changes nothing.
  void SetObject(VObject* object);
  // Copies the text, into the held string when there is one.
  void SetString(const VString& text);

  bool GetBool() const;
  std::int32_t GetInt() const;
  double GetDouble() const;

  // A new string the caller releases: "True"/"False", the character, "%li", "%f", a
  // copy of the text, or empty.
  VString* GetTextValue() const;
  // Parses the text into the current type; unknown, object and pointer values ignore it.
  void SetTextValue(const VString& text);

 private:
  // Frees a held string or object and forgets the payload.
  void ReleasePayload();
  void SetStringText(const char* text);

  Type m_type = kUnknown;
  union {
    std::uint8_t byte;
    std::int32_t integer;
    double real;
    VString* string;
    VObject* object;
    void* pointer;
  } m_payload{};
};

}  // namespace VFoundation
