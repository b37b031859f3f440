#pragma once
// The program's application object: names the program, reads the optional unit to
// preselect from the command line, and shows the main window.
#include <wx/app.h>

namespace pelremote {

class MainFrame;

class PelorinRemoteApp : public wxApp {
 public:
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;
  bool OnInit() override;
  int OnExit() override;

  const wxString& HostToPreselect() const { return host_; }

 private:
  wxString host_;
};

}  // namespace pelremote
