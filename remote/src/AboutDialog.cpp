/*
 * Builds the about box as one column of centred texts with an OK button below. The constructor
 * creates the window, fills it, shrinks it to its contents and only then centres it, because
 * centring depends on the final size.
 */
#include "AboutDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "BuildInfo.h"
#include "RemoteMessages.h"

namespace pelremote {

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                         long style) {
  // Keeps command events of the dialog's controls from travelling on to the parent window's
  // handlers.
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, title, pos, size, style, "dialog");
  CreateControls();
  if (GetSizer()) GetSizer()->Fit(this);
  Centre();
}

wxString AboutDialog::VersionText() {
  // The message catalogue's format must take two strings, the version first and the build date
  // second.
  return wxString::Format(RemoteMessages::Get().versionFormat, kProgramVersion, BuildDate());
}

void AboutDialog::CreateControls() {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  auto* name = new wxStaticText(this, ID_ABOUT_NAME, _("Oramel Remote Control"));
  name->SetFont(wxFont(15, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  sizer->Add(name, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 16);
  // Made with their texts, and the copyright's font set before it is measured: the dialog is
  // fitted to what they need, so that no line runs into its edge.
  auto* version = new wxStaticText(this, ID_ABOUT_VERSION, VersionText(), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
  // The label spans the full width and its own style centres the text within it.
  sizer->Add(version, 0, wxEXPAND | wxALL, 5);
  auto* copyright = new wxStaticText(this, ID_ABOUT_COPYRIGHT, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE_HORIZONTAL);
  copyright->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  copyright->SetLabel(RemoteMessages::Get().copyright);
  // Drops any size cached earlier, so the sizer measures the new text in the new font.
  copyright->InvalidateBestSize();
  sizer->Add(copyright, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, 12);
  sizer->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  // The standard OK id lets the dialog class close the box without a handler here.
  sizer->Add(new wxButton(this, wxID_OK, _("&OK")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

}  // namespace pelremote
