#pragma once
// Text made safe to stand inside an element of the unit's hand-written replies.

#include <string>

namespace simunit {

std::string EscapeXml(const std::string& text);

}  // namespace simunit
