#include "XMLNestingScan.h"

#include <cstring>

namespace VFoundation {

namespace {

// The position just after terminator, or the end of the text.
const char* SkipPast(const char* p, const char* terminator) {
  const char* found = std::strstr(p, terminator);
  return found ? found + std::strlen(terminator) : p + std::strlen(p);
}

bool StartsWith(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

}  // namespace

bool XMLNestingWithin(const char* text, std::int32_t limit) {
  if (!text) return true;
  std::int32_t depth = 0;
  const char* p = text;
  while ((p = std::strchr(p, '<')) != nullptr) {
    if (StartsWith(p, "<!--")) {
      p = SkipPast(p + 4, "-->");
    } else if (StartsWith(p, "<![CDATA[")) {
      p = SkipPast(p + 9, "]]>");
    } else if (StartsWith(p, "<?") || StartsWith(p, "<!")) {
      // The parser ends these at the first '>'; stopping there too never undercounts.
      p = SkipPast(p + 2, ">");
    } else if (StartsWith(p, "</")) {
      if (depth > 0) --depth;
      p = SkipPast(p + 2, ">");
    } else {
      // An opening tag: find its end outside quoted values; "/>" opens nothing.
      ++p;
      char quote = 0;
      char previous = 0;
      while (*p && (quote || *p != '>')) {
        if (quote) {
          if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
          quote = *p;
        }
        previous = *p++;
      }
      if (previous != '/' && ++depth > limit) return false;
      if (*p) ++p;
    }
  }
  return true;
}

}  // namespace VFoundation
