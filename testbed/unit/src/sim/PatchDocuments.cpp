/*
 * Reads the XML text of a methodCall into a method name with integer arguments, and prints
 * methodResponse documents by joining strings. Parsing goes through TinyXML and IntOf and gives up
 * on the whole call at the first parameter it cannot read. The printers nest small helpers, from
 * value to member to struct, and Response adds the declaration and the params around the result;
 * the empty and fault replies print their own envelope. No state is kept between calls.
 */
#include "sim/PatchDocuments.h"

#include <tinyxml.h>

#include <cctype>
#include <charconv>
#include <cstring>

#include "sim/XmlEscape.h"

namespace simunit {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>\n";

// Escaping happens here, so callers pass plain text and must not escape the result again.
std::string StringValue(const std::string& text) { return "<value><string>" + EscapeXml(text) + "</string></value>"; }
std::string IntValue(int number) { return "<value><int>" + std::to_string(number) + "</int></value>"; }
// Neither argument is escaped: the names are literals from this code, and value must already be a
// complete value element.
std::string Member(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name>" + value + "</member>";
}
std::string Response(const std::string& value) {
  return std::string(kDeclaration) + "<methodResponse><params><param>" + value + "</param></params></methodResponse>\n";
}

// The first bank with both numbers equal wins. Null means no match, which SelectionResponse prints
// as an empty bank name.
const SimBank* FindBank(const std::vector<SimBank>& banks, int msb, int lsb) {
  for (const SimBank& bank : banks)
    if (bank.msb == msb && bank.lsb == lsb) return &bank;
  return nullptr;
}

std::string PatchStruct(const SimPatch& patch) {
  return "<value><struct>" + Member("patch-name", StringValue(patch.name)) +
         Member("patch-number", IntValue(patch.number)) + "</struct></value>";
}

// Accepts null, so ParsePatchCall can pass on the result of its lookup unchecked.
std::optional<int> IntOf(const TiXmlElement* value) {
  const TiXmlElement* number = value ? value->FirstChildElement("int") : nullptr;
  if (!number && value) number = value->FirstChildElement("i4");
  const char* text = number ? number->GetText() : nullptr;
  if (!text) return std::nullopt;
  while (*text == ' ' || *text == '\n' || *text == '\t' || *text == '\r') ++text;
  int result = 0;
  const char* end = text + std::strlen(text);
  // from_chars skips no leading white space, hence the loop above. Text that starts with no
  // number, or a number outside int (2147483648 where int has 32 bits), gives an error and so no
  // value.
  const auto parsed = std::from_chars(text, end, result);
  if (parsed.ec != std::errc()) return std::nullopt;
  return result;
}

}  // namespace

std::optional<PatchCall> ParsePatchCall(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str());
  if (document.Error()) return std::nullopt;
  const TiXmlElement* call = document.RootElement();
  if (!call || std::strcmp(call->Value(), "methodCall") != 0) return std::nullopt;
  const TiXmlElement* name = call->FirstChildElement("methodName");
  if (!name || !name->GetText()) return std::nullopt;
  PatchCall result;
  result.method = name->GetText();
  // White space left before the closing tag would make the service's exact comparisons of method
  // names fail. The cast is needed because isspace is undefined for negative char values.
  while (!result.method.empty() && std::isspace(static_cast<unsigned char>(result.method.back())))
    result.method.pop_back();
  if (const TiXmlElement* params = call->FirstChildElement("params")) {
    for (const TiXmlElement* param = params->FirstChildElement("param"); param;
         param = param->NextSiblingElement("param")) {
      const auto number = IntOf(param->FirstChildElement("value"));
      // Skipping an unreadable parameter would shift the later ones to wrong positions, so the
      // call fails as a whole. A call without params is fine and has no arguments.
      if (!number) return std::nullopt;
      result.arguments.push_back(*number);
    }
  }
  return result;
}

std::string EmptyResponse() { return std::string(kDeclaration) + "<methodResponse><params/></methodResponse>\n"; }

std::string FaultResponse(int code, const std::string& text) {
  return std::string(kDeclaration) + "<methodResponse><fault><value><struct>" + Member("faultCode", IntValue(code)) +
         Member("faultString", StringValue(text)) + "</struct></value></fault></methodResponse>\n";
}

std::string SelectionResponse(const PatchSelection& selection, const std::vector<SimBank>& banks) {
  // An msb of 255 marks that nothing is selected; the reply then holds an empty value instead of a
  // struct.
  if (selection.msb == 255) return Response("<value/>");
  const SimBank* bank = FindBank(banks, selection.msb, selection.lsb);
  std::string members = Member("bank-name", StringValue(bank ? bank->name : "")) +
                        Member("bank-msb", IntValue(selection.msb)) + Member("bank-lsb", IntValue(selection.lsb));
  // A program of 255 leaves the patch member out. Any other number is printed even if the bank
  // does not list it: program 5 in an unknown bank gives patch-number 5 with an empty patch-name.
  if (selection.program != 255) {
    SimPatch patch{"", selection.program};
    if (bank)
      for (const SimPatch& candidate : bank->patches)
        if (candidate.number == selection.program) patch.name = candidate.name;
    members += Member("patch", PatchStruct(patch));
  }
  return Response("<value><struct>" + members + "</struct></value>");
}

std::string BanksResponse(const std::vector<SimBank>& banks) {
  // Banks and patches keep the order of their vectors. An empty vector still prints its array,
  // with nothing inside the data element.
  std::string values;
  for (const SimBank& bank : banks) {
    std::string patches;
    for (const SimPatch& patch : bank.patches) patches += PatchStruct(patch);
    values += "\n<value><struct>" + Member("bank-name", StringValue(bank.name)) +
              Member("bank-msb", IntValue(bank.msb)) + Member("bank-lsb", IntValue(bank.lsb)) +
              Member("patches", "<value><array><data>" + patches + "</data></array></value>") + "</struct></value>";
  }
  return Response("<value><struct>" + Member("banks", "<value><array><data>" + values + "</data></array></value>") +
                  "</struct></value>");
}

}  // namespace simunit
