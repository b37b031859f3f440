#include "AboutDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "BuildInfo.h"
#include "RemoteMessages.h"

namespace pelremote {

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                         long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, title, pos, size, style, "dialog");
  CreateControls();
  if (GetSizer()) GetSizer()->Fit(this);
  Centre();
}

wxString AboutDialog::VersionText() {
  return wxString::Format(RemoteMessages::Get().versionFormat, kProgramVersion, BuildDate());
}

void AboutDialog::CreateControls() {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  auto* name = new wxStaticText(this, ID_ABOUT_NAME, _("Oramel Remote Control"));
  name->SetFont(wxFont(15, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  sizer->Add(name, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 16);
  auto* version = new wxStaticText(this, ID_ABOUT_VERSION, _("VERSION"), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
  sizer->Add(version, 0, wxEXPAND | wxALL, 5);
  version->SetLabel(VersionText());
  auto* copyright = new wxStaticText(this, ID_ABOUT_COPYRIGHT, _("COPYRIGHT"), wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE_HORIZONTAL);
  copyright->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  sizer->Add(copyright, 0, wxEXPAND | wxALL, 5);
  copyright->SetLabel(RemoteMessages::Get().copyright);
  sizer->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  sizer->Add(new wxButton(this, wxID_OK, _("&OK")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

}  // namespace pelremote
