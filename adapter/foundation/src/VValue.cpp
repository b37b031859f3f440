/*
 * Holds one value of a changing type: a bool, char, int, double, string, object or raw pointer.
 * m_type says which member of m_payload is live, so the two must change together; the setters do
 * this by clearing the old payload before storing the new one. Getters convert between types where
 * they can, while equality demands the same type. The binary and XML readers go through the
 * setters too, so a value that is read replaces the former one by the same rules.
 */
#include "VValue.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <iterator>
#include <new>

#include "NumberParsing.h"
#include "TextUtilities.h"
#include "VAIFile.h"
#include "VLog.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_valueRecord{nullptr};

VObject* MakeValue(VClass*) { return new (std::nothrow) VValue(); }

// Truncation toward zero, limited to the integer range; NaN gives 0.
std::int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

// The names of the types, by code, as the XML form writes them.
constexpr const char* kTypeNames[] = {"unknown", "bool", "char", "int", "double", "string", "object", "pvoid"};

// The index in the table is the type code, so the names must stay in the order of the enum values.
// A null or unlisted name gives kUnknown.
VValue::Type TypeFromName(const char* name) {
  if (!name) return VValue::kUnknown;
  for (std::int32_t code = 0; code < static_cast<std::int32_t>(std::size(kTypeNames)); ++code) {
    if (std::strcmp(name, kTypeNames[code]) == 0) return static_cast<VValue::Type>(code);
  }
  return VValue::kUnknown;
}

// Everything else counts as false, including "1".
bool IsTrueText(const char* text) {
  return CompareNoCase(text, "true") == 0 || CompareNoCase(text, "yes") == 0 || CompareNoCase(text, "on") == 0;
}

}  // namespace

VClass* VValue::StaticClass() {
  return VClass::Obtain(g_valueRecord, {"VValue", &VObject::StaticClass, &MakeValue, nullptr, nullptr, sizeof(VValue)});
}

VValue::VValue() : VObject(VValue::StaticClass()) {}

VValue::VValue(std::int32_t value) : VObject(VValue::StaticClass()) { SetInt(value); }

VValue::VValue(const VValue& other) : VObject(other) { SetValue(other); }

VValue::~VValue() { ReleasePayload(); }

// Strings and objects are held by reference and released here; a raw pointer is not owned and is
// merely forgotten. Resetting the type and payload keeps a second call from releasing the same
// object again.
void VValue::ReleasePayload() {
  if (m_type == kString && m_payload.string) m_payload.string->Release();
  if (m_type == kObject && m_payload.object) m_payload.object->Release();
  m_type = kUnknown;
  m_payload = {};
}

VValue* VValue::Copy() {
  auto* copy = static_cast<VValue*>(VValue::StaticClass()->CreateInstance());
  if (copy) copy->SetValue(*this);
  return copy;
}

void VValue::SetValue(const VValue& other) {
  if (&other == this) return;
  switch (other.m_type) {
    case kBool:
      SetBool(other.m_payload.byte != 0);
      break;
    case kChar:
      SetChar(static_cast<char>(other.m_payload.byte));
      break;
    case kInt:
      SetInt(other.m_payload.integer);
      break;
    case kDouble:
      SetDouble(other.m_payload.real);
      break;
    case kString:
      SetStringText(other.m_payload.string ? other.m_payload.string->CString() : "");
      break;
    case kObject: {
      // The held object is copied rather than shared, so the two values can change independently.
      // SetObject takes its own reference, and the one from Copy is then released. If no copy can
      // be made, the result is an object value holding null.
      VObject* copy = other.m_payload.object ? other.m_payload.object->Copy() : nullptr;
      SetObject(copy);
      if (copy) copy->Release();
      break;
    }
    case kPointer:
      SetPointer(other.m_payload.pointer);
      break;
    case kUnknown:
      break;
  }
}

void VValue::SetBool(bool value) {
  ReleasePayload();
  m_type = kBool;
  m_payload.byte = value ? 1 : 0;
}

void VValue::SetChar(char value) {
  ReleasePayload();
  m_type = kChar;
  m_payload.byte = static_cast<std::uint8_t>(value);
}

void VValue::SetInt(std::int32_t value) {
  ReleasePayload();
  m_type = kInt;
  m_payload.integer = value;
}

void VValue::SetDouble(double value) {
  ReleasePayload();
  m_type = kDouble;
  m_payload.real = value;
}

void VValue::SetPointer(void* pointer) {
  ReleasePayload();
  m_type = kPointer;
  m_payload.pointer = pointer;
}

void VValue::SetObject(VObject* object) {
  // Setting the object already held changes nothing, so its reference count stays as it is.
  if (m_type == kObject && m_payload.object == object) return;
  // Retained before the old payload goes: the new object may be reachable only through it.
  if (object) object->Retain();
  ReleasePayload();
  m_type = kObject;
  m_payload.object = object;
}

void VValue::SetString(const VString& text) { SetStringText(text.CString()); }

void VValue::SetStringText(const char* text) {
  // A value that already holds a string keeps that VString and only replaces its characters.
  if (m_type == kString && m_payload.string) {
    m_payload.string->SetString(text);
    return;
  }
  // Made before the old payload goes: the text may belong to the held object.
  VString* own = VString::CreateWithString(text);
  ReleasePayload();
  m_type = kString;
  m_payload.string = own;
}

// Only numbers above zero are true: 2 and 0.5 give true, 0 and -1 give false. Types without a case
// here give false.
bool VValue::GetBool() const {
  switch (m_type) {
    case kBool:
      return m_payload.byte != 0;
    case kInt:
      return m_payload.integer > 0;
    case kDouble:
      return m_payload.real > 0.0;
    default:
      return false;
  }
}

std::int32_t VValue::GetInt() const {
  switch (m_type) {
    case kBool:
      return m_payload.byte != 0 ? 1 : 0;
    case kChar:
      // The byte is read as signed whatever the platform's char is, so 0xFF gives -1.
      return static_cast<std::int8_t>(m_payload.byte);
    case kInt:
      return m_payload.integer;
    case kDouble:
      return TruncateToInt(m_payload.real);
    case kString:
      return m_payload.string ? m_payload.string->IntValue(false) : 0;
    default:
      return 0;
  }
}

double VValue::GetDouble() const {
  switch (m_type) {
    case kBool:
    case kChar:
    case kInt:
      // Going through GetInt gives a char the same signed reading as there.
      return static_cast<double>(GetInt());
    case kDouble:
      return m_payload.real;
    case kString:
      return m_payload.string ? ParseDouble(m_payload.string->CString()) : 0.0;
    default:
      return 0.0;
  }
}

// The caller owns the returned string and must release it. Types without a text form leave the new
// string as created.
VString* VValue::GetTextValue() const {
  VString* text = VString::Create();
  if (!text) return nullptr;
  // Numbers go straight into the string: no fixed buffer to outgrow, and no dependence
  // on the locale or the rounding mode.
  char number[400] = {};
  switch (m_type) {
    case kBool:
      text->SetString(m_payload.byte != 0 ? "True" : "False");
      break;
    case kChar: {
      char c[2] = {static_cast<char>(m_payload.byte), '\0'};
      text->SetString(c);
      break;
    }
    case kInt: {
      // to_chars writes no terminator, so the length is taken from the end pointer it returns.
      auto result = std::to_chars(number, number + sizeof number - 1, m_payload.integer);
      text->SetStringWithLength(number, static_cast<std::uint32_t>(result.ptr - number));
      break;
    }
    case kDouble: {
      // Six decimals in fixed notation, so 0.5 becomes "0.500000". The longest finite double needs
      // 317 characters (a sign, 309 digits, a point and 6 decimals), which fits the buffer.
      auto result = std::to_chars(number, number + sizeof number - 1, m_payload.real, std::chars_format::fixed, 6);
      if (result.ec == std::errc()) text->SetStringWithLength(number, static_cast<std::uint32_t>(result.ptr - number));
      break;
    }
    case kString:
      if (m_payload.string) text->SetString(m_payload.string->CString());
      break;
    default:
      break;
  }
  return text;
}

// The current type decides how the text is read, and the type stays the same: "12" makes an int
// value 12 but a char value '1'. An object, pointer or unknown value is left as it is.
void VValue::SetTextValue(const VString& text) {
  const char* chars = text.CString();
  switch (m_type) {
    case kBool:
      SetBool(IsTrueText(chars));
      break;
    case kChar:
      // An empty text stores the zero character, because its first character is the terminator.
      SetChar(chars[0]);
      break;
    case kInt:
      SetInt(ParseInt(chars));
      break;
    case kDouble:
      SetDouble(ParseDouble(chars));
      break;
    case kString:
      SetStringText(chars);
      break;
    default:
      break;
  }
}

bool VValue::IsEqual(VObject* other) {
  if (!other || other->GetClass() != GetClass()) return false;
  const auto* theirs = static_cast<const VValue*>(other);
  // No conversion takes place here: an int 1 and a double 1.0 are not equal.
  if (theirs->m_type != m_type) return false;
  switch (m_type) {
    case kBool:
    case kChar:
      return theirs->m_payload.byte == m_payload.byte;
    case kInt:
      return theirs->m_payload.integer == m_payload.integer;
    case kPointer:
      return theirs->m_payload.pointer == m_payload.pointer;
    case kDouble:
      // Plain double comparison, so a NaN value is not equal even to itself.
      return theirs->m_payload.real == m_payload.real;
    case kString:
      // A missing string equals only another missing one; the pointer comparison is true just when
      // both are null.
      if (!m_payload.string || !theirs->m_payload.string) return m_payload.string == theirs->m_payload.string;
      return m_payload.string->IsEqual(theirs->m_payload.string);
    case kObject:
      if (!m_payload.object || !theirs->m_payload.object) return m_payload.object == theirs->m_payload.object;
      // Compares contents through the object's own IsEqual, so two separate but equal objects
      // match, whereas raw pointers must be the same address.
      return m_payload.object->IsEqual(theirs->m_payload.object);
    case kUnknown:
      return true;
  }
  return false;
}

void VValue::Serialize(VAIFile& file) {
  if (!file.IsReading()) {
    // The 16-bit type code goes first, because the reader needs it to know how many bytes of
    // payload follow. Changing the enum values would alter the meaning of stored data.
    file.Write16(static_cast<std::uint16_t>(m_type));
    switch (m_type) {
      case kBool:
        file.WriteBool(m_payload.byte != 0);
        break;
      case kChar:
        file.WriteChar(m_payload.byte);
        break;
      case kInt:
        file.Write32(static_cast<std::uint32_t>(m_payload.integer));
        break;
      case kDouble:
        // The bit pattern is stored, so a double is restored exactly.
        file.Write64(std::bit_cast<std::uint64_t>(m_payload.real));
        break;
      // Strings, objects, pointers and unknown values store the code alone, and the reader must
      // consume nothing more for them.
      default:
        break;
    }
    return;
  }
  auto code = static_cast<std::int16_t>(file.Read16());
  switch (code) {
    case kBool:
      SetBool(file.ReadBool());
      break;
    case kChar:
      SetChar(static_cast<char>(file.ReadChar()));
      break;
    case kInt:
      SetInt(static_cast<std::int32_t>(file.Read32()));
      break;
    case kDouble:
      SetDouble(std::bit_cast<double>(file.Read64()));
      break;
    // No payload is stored for these: the value never keeps what it held before.
    case kString:
      SetStringText("");
      break;
    case kObject:
      SetObject(nullptr);
      break;
    case kPointer:
      SetPointer(nullptr);
      break;
    default:
      // An unknown code reads as the unknown type.
      ReleasePayload();
      break;
  }
}

// Writes or reads a "type" name and then the value that goes with it. Unlike the binary form, this
// one carries the contents of strings and objects. A pointer stores only its type name, since an
// address means nothing in another run.
bool VValue::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  if (file.IsWriting()) {
    // Guards the table lookup: a code outside the table is written as "unknown".
    const bool known = m_type >= kUnknown && m_type <= kPointer;
    file.WriteCString("type", kTypeNames[known ? m_type : kUnknown]);
    switch (m_type) {
      case kBool:
        file.WriteBool("value", m_payload.byte != 0);
        break;
      case kChar:
        file.WriteInt("value", static_cast<std::int8_t>(m_payload.byte));
        break;
      case kInt:
        file.WriteInt("value", m_payload.integer);
        break;
      case kDouble:
        file.WriteDouble("value", m_payload.real);
        break;
      case kString:
        file.WriteCString("value", m_payload.string ? m_payload.string->CString() : "");
        break;
      case kObject:
        // A null object leaves only the type name, and reading that back gives an object value
        // holding null.
        if (m_payload.object) file.WriteObject(nullptr, m_payload.object);
        break;
      default:
        break;
    }
    return true;
  }

  const char* typeName = nullptr;
  file.ReadCString("type", typeName);
  switch (TypeFromName(typeName)) {
    case kBool: {
      // The locals in these cases start at false, zero or empty text, which is what the value
      // becomes if the read leaves them untouched.
      bool value = false;
      file.ReadBool("value", value);
      SetBool(value);
      break;
    }
    case kChar: {
      std::int32_t value = 0;
      file.ReadInt("value", value);
      // A char is written as a signed number, and the mask brings back its byte: -1 becomes 0xFF.
      SetChar(static_cast<char>(value & 0xFF));
      break;
    }
    case kInt: {
      std::int32_t value = 0;
      file.ReadInt("value", value);
      SetInt(value);
      break;
    }
    case kDouble: {
      double value = 0.0;
      file.ReadDouble("value", value);
      SetDouble(value);
      break;
    }
    case kString: {
      const char* text = "";
      file.ReadCString("value", text);
      SetStringText(text);
      break;
    }
    case kObject: {
      // The depth is noted before entering the element, so that the loop below can climb back to
      // it however deep the object's own reading went. Later reads then continue from the right
      // level.
      const std::int32_t depth = file.GetDepth();
      const char* className = nullptr;
      VObject* object = nullptr;
      if (file.EnterElement("object")) {
        file.ReadCString("class", className);
        VClass* record = VClass::FindClass(className);
        // The class name picks the record that creates the object, which then reads its own
        // fields. An unknown name leaves the object null.
        object = record ? record->CreateInstance() : nullptr;
        if (object) object->SerializeAsXML(file);
        // Stops at the starting depth, or earlier if there is no parent to go to.
        while (file.GetDepth() > depth && file.GoToParent()) {
        }
      }
      if (!object) VLog::Log("VValue::SerializeAsXML - Could not read class '%s'\n", className ? className : "-");
      SetObject(object);
      // SetObject has taken its own reference, so the one from creation is given up and the value
      // is left as the owner.
      if (object) object->Release();
      break;
    }
    case kPointer:
      SetPointer(nullptr);
      break;
    default:
      ReleasePayload();
      break;
  }
  return true;
}

}  // namespace VFoundation
