#pragma once
// Reading a text value that the caller owns, for the tests.
#include <string>

#include "VString.h"

namespace texttest {

// The characters of a text the caller was handed, or "<null>"; the text is released.
inline std::string Text(VFoundation::VString* text) {
  std::string copy = text ? text->CString() : "<null>";
  if (text) text->Release();
  return copy;
}

}  // namespace texttest
