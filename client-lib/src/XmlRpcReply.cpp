/*
 * Turns the text of a patch-protocol reply into patch addresses and banks. ParseReplyText builds
 * the document and CheckReply tells a fault from a result; after that ReadPatchAddress takes out
 * an address, or BankArray finds the values that ReadBank reads one at a time. The small readers
 * pass a null element on as a failure, so a chain of lookups needs one test at its end.
 * ReadPatchAddress and ReadBank write to the caller's object only when the whole record has been
 * read, so a bad reply leaves it as it was.
 */
#include "XmlRpcReply.h"

#include <tinyxml.h>

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "QuorvinXMLRPC.h"
#include "xml/tinyxml_nesting.h"

namespace QuorvinXMLRPC {
namespace {

// A null element has no name, so CheckReply may be given the root of an empty document.
bool Named(const TiXmlElement* element, const char* name) {
  return element && std::strcmp(element->Value(), name) == 0;
}

// Follows first children by exact name; null as soon as one is missing.
const TiXmlElement* Walk(const TiXmlElement* from, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // Tested before each step, so a null start is allowed and a missing link ends the walk.
    if (!from) return nullptr;
    from = from->FirstChildElement(name);
  }
  return from;
}

const TiXmlElement* NextMember(const TiXmlElement* member) {
  return member ? member->NextSiblingElement("member") : nullptr;
}

// The value of a member whose "name" text is name: the next sibling of "name", which
// must be a "value" element. Null for any other shape.
const TiXmlElement* MemberValue(const TiXmlElement* member, const char* name) {
  const TiXmlElement* key = Walk(member, {"name"});
  if (!key) return nullptr;
  const char* text = key->GetText();
  if (!text || std::strcmp(text, name) != 0) return nullptr;
  const TiXmlElement* value = key->NextSiblingElement();
  return Named(value, "value") ? value : nullptr;
}

// Takes the whole text or fails: " +7 " reads as 7, while "12x", an empty text or a number too
// large for an int gives false. After "12x" the result already holds 12, so it counts only when
// this returns true.
bool ReadInt(const TiXmlElement* value, int& result) {
  const TiXmlElement* number = Walk(value, {"int"});
  const char* text = number ? number->GetText() : nullptr;
  if (!text) return false;
  std::string_view digits(text);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  // from_chars takes a minus sign but not a plus sign.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

bool ReadString(const TiXmlElement* value, std::string& result) {
  const TiXmlElement* string = Walk(value, {"string"});
  if (!string) return false;
  const char* text = string->GetText();
  // TinyXML gives a null text for an element without content; here that is a valid empty string,
  // while for ReadInt it is a failure.
  result = text ? text : "";
  return true;
}

bool ReadStringMember(const TiXmlElement* member, const char* name, std::string& result) {
  return ReadString(MemberValue(member, name), result);
}

bool ReadIntMember(const TiXmlElement* member, const char* name, int& result) {
  return ReadInt(MemberValue(member, name), result);
}

bool ReadNameMember(const TiXmlElement* member, const char* name, std::string& result) {
  if (!ReadStringMember(member, name, result)) return false;
  if (result.size() > Bank::kMaxNameBytes) {
    result.resize(Bank::kMaxNameBytes);
    // Cutting a string keeps its old capacity; this asks for the excess back, so an overlong name
    // does not go on holding its memory.
    result.shrink_to_fit();
  }
  return true;
}

// A patch struct: patch-name then patch-number.
bool ReadPatch(const TiXmlElement* value, Patch& patch) {
  const TiXmlElement* name = Walk(value, {"struct", "member"});
  // When the number is missing the patch already has its name, so a caller must drop the patch on
  // false.
  return ReadNameMember(name, "patch-name", patch.name) &&
         ReadIntMember(NextMember(name), "patch-number", patch.number);
}

}  // namespace

int ParseReplyText(const std::string& reply, int maxDepth, TiXmlDocument& document) {
  // The parser recurses once per level: a deep document would exhaust the stack.
  if (!xml::TinyXmlNestingWithin(reply.c_str(), maxDepth)) return kBadReply;
  document.Parse(reply.c_str());
  return document.Error() ? kBadReply : kOk;
}

int CheckReply(const TiXmlElement* root) {
  if (!Named(root, "methodResponse")) return kBadReply;
  const TiXmlElement* fault = root->FirstChildElement("fault");
  if (!fault) return kOk;
  int code = 0;
  // The code must be an integer in the first member of the fault's struct; any other shape is a
  // bad reply, not a success.
  if (!ReadIntMember(Walk(fault, {"value", "struct", "member"}), "faultCode", code)) return kBadReply;
  // A fault is never success, even when its code says 0.
  return code == 0 ? kBadReply : code;
}

int ReadPatchAddress(const TiXmlElement* root, PatchAddress& address) {
  const TiXmlElement* value = Walk(root, {"params", "param", "value"});
  if (!value) return kBadReply;
  const TiXmlElement* record = value->FirstChildElement("struct");
  // A value without a struct is a good reply that carries no address, unlike a missing value,
  // which is refused above.
  if (!record) {
    address = PatchAddress{};
    return kOk;
  }
  std::string bankName;
  int msb = 0;
  int lsb = 0;
  const TiXmlElement* member = record->FirstChildElement("member");
  if (!ReadStringMember(member, "bank-name", bankName)) return kBadReply;
  member = NextMember(member);
  if (!ReadIntMember(member, "bank-msb", msb)) return kBadReply;
  member = NextMember(member);
  if (!ReadIntMember(member, "bank-lsb", lsb)) return kBadReply;
  // The program starts as kNone and stays so when the fourth member is absent or has another name.
  PatchAddress result{static_cast<std::uint8_t>(msb), static_cast<std::uint8_t>(lsb), PatchAddress::kNone};
  member = NextMember(member);
  if (const TiXmlElement* patchValue = MemberValue(member, "patch")) {
    Patch patch;
    // Leaving the patch out is allowed, but one that is there and cannot be read spoils the whole
    // reply.
    if (!ReadPatch(patchValue, patch)) return kBadReply;
    result.program = static_cast<std::uint8_t>(patch.number);
  }
  address = result;
  return kOk;
}

// Takes the array from the struct's first member without looking at that member's name. The
// element belongs to the document, so it can be used only as long as the document lives.
const TiXmlElement* BankArray(const TiXmlElement* root) {
  const TiXmlElement* first = Walk(root, {"params", "param", "value", "struct", "member"});
  return Walk(first, {"value", "array", "data"});
}

int ReadBank(const TiXmlElement* value, Bank& bank) {
  std::string name;
  int msb = 0;
  int lsb = 0;
  const TiXmlElement* member = Walk(value, {"struct", "member"});
  if (!ReadNameMember(member, "bank-name", name)) return kBadReply;
  member = NextMember(member);
  if (!ReadIntMember(member, "bank-msb", msb)) return kBadReply;
  member = NextMember(member);
  if (!ReadIntMember(member, "bank-lsb", lsb)) return kBadReply;
  // MSB 0 marks a multi bank, 1 a single bank; nothing else has a list. An LSB that
  // bank select cannot send would name a bank no one can select.
  if (msb != Bank::kMultiMsb && msb != Bank::kSingleMsb) return kBadReply;
  // Tested while still an int: the cast to eight bits below would turn 256 into a valid-looking 0.
  if (lsb < 0 || lsb >= Bank::kLsbs) return kBadReply;
  member = NextMember(member);
  const TiXmlElement* patches = Walk(MemberValue(member, "patches"), {"array", "data"});
  // The list itself is required, but it may be empty: the loop below then does nothing and the
  // bank is returned without patches from the reply.
  if (!patches) return kBadReply;
  Bank result(std::move(name), static_cast<std::uint8_t>(msb), static_cast<std::uint8_t>(lsb));
  for (const TiXmlElement* entry = patches->FirstChildElement("value"); entry;
       entry = entry->NextSiblingElement("value")) {
    Patch patch;
    // One entry that cannot be read refuses the whole bank, whereas a readable one with a number
    // out of range costs only itself.
    if (!ReadPatch(entry, patch)) return kBadReply;
    // A number outside the 128 slots has nowhere to go: that patch is left out.
    result.SetPatch(std::move(patch));
  }
  // Moved out only after the last entry, so the caller never sees a half-filled bank.
  bank = std::move(result);
  return kOk;
}

}  // namespace QuorvinXMLRPC
