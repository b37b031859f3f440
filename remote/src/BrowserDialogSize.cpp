/*
 * Sizes a dialog around the browser window it holds, then centres it.
 */
#include "BrowserDialogSize.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/settings.h>

namespace pelremote {

void SizeBrowserDialog(wxDialog& dialog, const wxWindow& browser) {
  const wxSize display = wxGetDisplaySize();
  int width = static_cast<int>(0.85 * display.x);
  // With a 15 pixel scroll bar and a dialog 20 pixels wider than its browser, the width is 990 +
  // 15 + 20 = 1025.
  if (display.x >= 1024)
    width = 990 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + (dialog.GetSize().x - browser.GetSize().x);
  dialog.SetSize(width, static_cast<int>(0.85 * display.y));
  dialog.Centre(wxBOTH);
}

}  // namespace pelremote
