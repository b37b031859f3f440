/*
 * Works on the session XML as plain text: one function finds where a route's opening tag starts,
 * the other builds one element and splices it into the string. Both look for exact spellings, so
 * an element written another way is not found.
 */
#include "ArdourSessionFile.h"

namespace ardourtest {
namespace {

// Ardour 7 keeps audio positions in superclock ticks: 282240000 a second, 5880 a sample at
// 48 kHz.
constexpr long kTicksPerSample = 5880;

}  // namespace

std::size_t RouteAt(const std::string& xml, const std::string& name) {
  // The space after the tag's name keeps <Routes> from matching.
  for (std::size_t at = xml.find("<Route "); at != std::string::npos; at = xml.find("<Route ", at + 1)) {
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    if (tag.find(" name=\"" + name + "\"") != std::string::npos) return at;
  }
  return std::string::npos;
}

bool AddLoopRange(std::string& xml, long start, long end, long id) {
  // One second, 48000 samples, becomes 48000 * 5880 = 282240000.
  const std::string location = "<Location id=\"" + std::to_string(id) + "\" name=\"Loop\" start=\"a" +
                               std::to_string(start * kTicksPerSample) + "\" end=\"a" +
                               std::to_string(end * kTicksPerSample) +
                               "\" flags=\"IsAutoLoop\" locked=\"0\" timestamp=\"0\" cue=\"0\"/>";
  // An empty list is a single tag of 12 characters, which has to be opened up to hold an element.
  if (const std::size_t empty = xml.find("<Locations/>"); empty != std::string::npos) {
    xml.replace(empty, 12, "<Locations>\n    " + location + "\n  </Locations>");
    return true;
  }
  const std::size_t open = xml.find("<Locations>");
  if (open == std::string::npos) return false;
  xml.insert(open + 11, "\n    " + location);
  return true;
}

}  // namespace ardourtest
