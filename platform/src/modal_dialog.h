#pragma once
// The layer's own small dialogs (message boxes and choosers under the X11 driver): a
// captioned top-level window with a text, an optional path field and buttons, run in a
// modal loop until a button or the window's close ends it.
#include <string>
#include <vector>

#include "win/window.h"

namespace win::detail {

struct DialogResult {
  int button = -1;  // index into the buttons; -1 when the window was closed
  std::string field;
};

DialogResult RunModalDialog(HWND owner, const std::string& caption, const std::string& text,
                            const std::vector<std::string>& buttons, int defaultButton, bool withField,
                            const std::string& initialField);

}  // namespace win::detail
