#pragma once
// The size of the dialogs that show a browser window (store and help desk): on a display
// narrower than 1024 pixels 85% of its width, else a page area 990 pixels wide plus its
// scroll bar; 85% of the display's height. The dialog's sizer has fitted it before.
class wxDialog;
class wxWindow;

namespace pelremote {

void SizeBrowserDialog(wxDialog& dialog, const wxWindow& browser);

}  // namespace pelremote
