#pragma once
// A cheap look at how deeply the elements of an XML text nest, made before the text is
// parsed: the parser, the document's destruction and the object readers all recurse per
// level, so a hostile file could otherwise exhaust the stack.
#include <cstdint>

namespace VFoundation {

// False when some element lies more than limit levels deep. Comments, CDATA sections,
// declarations and quoted attribute values are stepped over as the parser steps over
// them; where the two could differ, the scan counts more levels, never fewer.
bool XMLNestingWithin(const char* text, std::int32_t limit);

}  // namespace VFoundation
