/*
 * Replaces four markup characters with entities in one pass, so inserted ampersands are not
 * escaped again; single quotes stay as they are.
 */
#include "sim/XmlEscape.h"

namespace simunit {

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace simunit
