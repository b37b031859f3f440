#pragma once
// A modal message box captioned "Alert", without owner window.

namespace VFoundation {

// printf-style; the text is cut to 1023 bytes. Returns when the box is closed.
void AlertMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace VFoundation
