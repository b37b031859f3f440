/*
 * Reads XML-RPC style calls into a method name and a flat list of parameters, and writes the three
 * kinds of answer: values, an empty response and a fault. Text put into an answer goes through
 * EscapeXml, so markup characters in it cannot break the document.
 */
#include "sim/ControlDocuments.h"

#include <tinyxml.h>

#include "sim/XmlEscape.h"

namespace simunit {
namespace {

// GetText gives null for an element without text, and a std::string must not be built from null.
const char* TextOf(const TiXmlElement* element) {
  const char* text = element ? element->GetText() : nullptr;
  return text ? text : "";
}

}  // namespace

std::optional<ControlCall> ParseControlCall(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) return std::nullopt;
  const TiXmlElement* root = document.RootElement();
  if (!root || root->ValueStr() != "methodCall") return std::nullopt;
  const TiXmlElement* name = root->FirstChildElement("methodName");
  if (!name) return std::nullopt;
  ControlCall call;
  call.method = TextOf(name);
  if (const TiXmlElement* params = root->FirstChildElement("params")) {
    call.hasParams = true;
    for (const TiXmlElement* param = params->FirstChildElement("param"); param;
         param = param->NextSiblingElement("param")) {
      const TiXmlElement* value = param->FirstChildElement("value");
      const TiXmlElement* typed = value ? value->FirstChildElement() : nullptr;
      // One parameter without a typed value, or of another type than these, rejects the whole call
      // rather than shifting the positions of the rest.
      if (!typed) return std::nullopt;
      if (typed->ValueStr() == "string") {
        call.params.push_back({true, TextOf(typed)});
      } else if (typed->ValueStr() == "int" || typed->ValueStr() == "i4") {
        // The number stays as text and is not checked here; the flag false is what marks it as no
        // string.
        call.params.push_back({false, TextOf(typed)});
      } else {
        return std::nullopt;
      }
    }
  }
  return call;
}

std::string ControlValuesResponse(const std::vector<std::string>& strings) {
  std::string out = "<?xml version=\"1.0\"?>\n<methodResponse><params><param>";
  // All the values go into the same param element, one after another.
  for (const auto& s : strings) out += "<value><string>" + EscapeXml(s) + "</string></value>";
  return out + "</param></params></methodResponse>";
}

std::string ControlEmptyResponse() { return "<?xml version=\"1.0\"?>\n<methodResponse></methodResponse>"; }

std::string ControlFaultResponse(int code, const std::string& faultString) {
  return "<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct>"
         "<member><name>faultCode</name><value><int>" +
         std::to_string(code) +
         "</int></value></member>"
         "<member><name>faultString</name><value><string>" +
         EscapeXml(faultString) + "</string></value></member></struct></value></fault></methodResponse>";
}

}  // namespace simunit
