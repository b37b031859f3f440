// File and folder choosers: scripted answers headless, the layer's dialog under X11.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "modal_dialog.h"
#include "window_driver.h"
#include "win/com.h"
#include "win/dialogs.h"
#include "win/error.h"
#include "win/testing/headless.h"

namespace win {

struct ITEMIDLIST {
  char path[MAX_PATH];
};

namespace {

struct ChooserState {
  std::mutex mutex;
  std::deque<std::string> script;
  std::vector<headless::ChooserShown> history;
};

ChooserState& State() {
  static ChooserState state;
  return state;
}

const char* KindName(headless::ChooserKind kind) {
  switch (kind) {
    case headless::ChooserKind::OpenFile:
      return "Open";
    case headless::ChooserKind::SaveFile:
      return "Save As";
    case headless::ChooserKind::Folder:
      return "Browse for Folder";
  }
  return "";
}

// The path chosen; empty when cancelled.
std::string Ask(headless::ChooserKind kind, HWND owner, const char* title, const std::string& initial) {
  std::string shownTitle = title && *title ? title : KindName(kind);
  ChooserState& state = State();
  std::string answer;
  bool scripted = false;
  {
    std::lock_guard lock(state.mutex);
    if (!state.script.empty()) {
      answer = state.script.front();
      state.script.pop_front();
      scripted = true;
    }
  }
  if (!scripted && detail::Driver().Kind() == WindowDriver::X11) {
    auto r = detail::RunModalDialog(owner, shownTitle,
                                    kind == headless::ChooserKind::Folder ? "Folder:" : "File:", {"OK", "Cancel"}, 0,
                                    true, initial);
    if (r.button == 0) answer = r.field;
  } else if (!scripted) {
    std::fprintf(stderr, "%s: no answer (cancelled)\n", shownTitle.c_str());
  }
  std::lock_guard lock(state.mutex);
  state.history.push_back({kind, owner, shownTitle, initial, answer});
  return answer;
}

bool Exists(const std::string& path, bool folder) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return folder ? S_ISDIR(st.st_mode) : true;
}

BOOL FileChooser(OPENFILENAME* ofn, headless::ChooserKind kind) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  std::string path = Ask(kind, ofn->hwndOwner, ofn->lpstrTitle, initial);
  if (path.empty()) return FALSE;
  if (path.size() + 1 > ofn->nMaxFile) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path, false)) return FALSE;
  std::size_t slash = path.find_last_of('/');
  if ((ofn->Flags & OFN_PATHMUSTEXIST) && slash != std::string::npos && slash > 0 &&
      !Exists(path.substr(0, slash), true))
    return FALSE;
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  ofn->nFileOffset = static_cast<WORD>(name);
  std::size_t dot = path.find_last_of('.');
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", path.c_str() + name);
  }
  return TRUE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return FileChooser(ofn, headless::ChooserKind::OpenFile); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return FileChooser(ofn, headless::ChooserKind::SaveFile); }

PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* info) {
  if (!info) return nullptr;
  std::string path = Ask(headless::ChooserKind::Folder, info->hwndOwner, info->lpszTitle, "");
  if (path.empty() || path.size() >= MAX_PATH) return nullptr;
  auto* list = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(ITEMIDLIST)));
  if (!list) return nullptr;
  std::memcpy(list->path, path.c_str(), path.size() + 1);
  if (info->pszDisplayName) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
    std::snprintf(info->pszDisplayName, MAX_PATH, "%s", name.c_str());
  }
  return list;
}

BOOL SHGetPathFromIDList(PIDLIST_ABSOLUTE list, char* path) {
  if (!list || !path) return FALSE;
  std::memcpy(path, list->path, strnlen(list->path, MAX_PATH - 1) + 1);
  path[MAX_PATH - 1] = 0;
  return TRUE;
}

namespace headless {

void ScriptChooserAnswers(std::vector<std::string> answers) {
  ChooserState& state = State();
  std::lock_guard lock(state.mutex);
  state.script.insert(state.script.end(), answers.begin(), answers.end());
}

std::vector<ChooserShown> ChooserHistory() {
  ChooserState& state = State();
  std::lock_guard lock(state.mutex);
  return state.history;
}

void ResetChoosers() {
  ChooserState& state = State();
  std::lock_guard lock(state.mutex);
  state.script.clear();
  state.history.clear();
}

}  // namespace headless
}  // namespace win
