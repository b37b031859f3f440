// The layer's header first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "win/desktop_environment.h"

#include "CleanupProcess.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace pelremote {

bool CleanupProcess::Launch(const std::vector<std::string>& argv, CleanupProcess** reference, EndCall onEnd) {
  if (reference) *reference = nullptr;
  // A failed exec is not reported back by the toolkit: check the program first.
  if (argv.empty() || !wxFileName::IsFileExecutable(wxString::FromUTF8(argv[0])) ||
      wxDirExists(wxString::FromUTF8(argv[0])))
    return false;
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  // The person's program: the desktop's environment, not the loader's variables we got.
  wxExecuteEnv environment;
  for (const std::string& variable : win::DesktopEnvironment()) {
    const std::size_t equals = variable.find('=');
    if (equals != std::string::npos && equals > 0)
      environment.env[wxString::FromUTF8(variable.substr(0, equals))] = wxString::FromUTF8(variable.substr(equals + 1));
  }
  auto* process = new CleanupProcess();
  // The toolkit can report a child that exits at once from inside wxExecute: the
  // object must outlive that call, so its end is held until the start is recorded.
  process->launching_ = true;
  const long id = wxExecute(args.data(), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, process, &environment);
  process->launching_ = false;
  if (id == 0) {
    delete process;
    return false;
  }
  process->id_ = id;
  process->Watch(reference, std::move(onEnd));
  if (reference) *reference = process;
  if (process->endedWhileLaunching_) process->Finish();
  return true;
}

bool CleanupProcess::Kill(CleanupProcess* process) {
  if (!process) return true;
  // Group 0 or -1 would reach this program or every process we may signal.
  if (process->id_ == 0) return true;
  if (process->id_ == -1) return false;
  const wxKillError error = wxProcess::Kill(static_cast<int>(process->id_), wxSIGKILL, wxKILL_CHILDREN);
  if (error != wxKILL_OK) {
    wxLogError(wxGetTranslation("Failed to kill process %d - error code %d"), static_cast<int>(process->id_),
               static_cast<int>(error));
    return false;
  }
  return true;
}

void CleanupProcess::Watch(CleanupProcess** reference, EndCall onEnd) {
  reference_ = reference;
  onEnd_ = std::move(onEnd);
}

void CleanupProcess::OnTerminate(int, int status) {
  status_ = status;
  if (launching_) {
    endedWhileLaunching_ = true;
    return;
  }
  Finish();
}

void CleanupProcess::Finish() {
  if (reference_ && *reference_ == this) *reference_ = nullptr;
  if (onEnd_) onEnd_(status_);
  delete this;
}

}  // namespace pelremote
