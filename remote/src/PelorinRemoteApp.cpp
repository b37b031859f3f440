#include "PelorinRemoteApp.h"

#include <wx/cmdline.h>

#include "DiscCycle.h"
#include "DownloadFolder.h"
#include "MainFrame.h"
#include "PlatformPrompts.h"
#include "RemoteMessages.h"

namespace pelremote {

void PelorinRemoteApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  parser.AddParam("HOST to preselect", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool PelorinRemoteApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  const bool ok = wxApp::OnCmdLineParsed(parser);
  if (parser.GetParamCount() == 1) host_ = parser.GetParam(0);
  return ok;
}

bool PelorinRemoteApp::OnInit() {
  SetVendorName("Oramel Research");
  SetAppName("Oramel Remote Control");
  RemoteMessages::Get();
  if (!wxApp::OnInit()) return false;
  // The platform's questions (the shell copy's) are this program's own dialogs.
  InstallPlatformPrompts();
  // An installation cut short last time must not leave an account or a share open.
  DiscCycle::RemoveLeftovers();
  // A frame whose discovery cannot start still runs, without units.
  auto* frame = new MainFrame(nullptr, ID_FRAME, _("Oramel Remote Control"));
  if (!host_.empty()) frame->SetPreselect(host_);
  SetTopWindow(frame);
  frame->Centre(wxBOTH);
  frame->Show(true);
  frame->ApplyModelButtons();
  return true;
}

int PelorinRemoteApp::OnExit() {
  RemovePlatformPrompts();
  // The store's files and the fixers are of no use to the next run.
  DownloadFolder::Remove();
  return wxApp::OnExit();
}

}  // namespace pelremote
