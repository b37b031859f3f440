// File and folder choosers: scripted answers headless, the layer's dialog under X11.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modal_dialog.h"
#include "shown_history.h"
#include "window_driver.h"
#include "win/com.h"
#include "win/dialogs.h"
#include "win/error.h"
#include "win/message.h"
#include "win/window.h"
#include "win/testing/headless.h"

namespace win {

// An item list here is just the chosen path in one fixed block. SHBrowseForFolder takes it from
// the task allocator, so the caller frees it with CoTaskMemFree.
struct ITEMIDLIST {
  char path[MAX_PATH];
};

namespace {

// State shared by the choosers, guarded by mutex. Ask uses up one script entry per call and
// appends to history; a file chooser takes the whole of visits.
struct ChooserState {
  std::mutex mutex;
  std::deque<std::string> script;
  std::vector<std::string> visits;
  std::vector<headless::ChooserShown> history;
};

ChooserState& Choosers() {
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
  ChooserState& state = Choosers();
  std::string answer;
  bool scripted = false;
  {
    // The lock covers only the queue, not the dialog that may follow, so other threads can add
    // answers or read the history while a dialog is open.
    std::lock_guard lock(state.mutex);
    if (!state.script.empty()) {
      // A scripted empty string is a cancel and still uses up its turn, which is why a separate
      // flag tells it from having no script.
      answer = state.script.front();
      state.script.pop_front();
      scripted = true;
    }
  }
  if (!scripted && detail::Driver().Kind() == WindowDriver::X11) {
    auto r = detail::RunModalDialog(owner, shownTitle,
                                    kind == headless::ChooserKind::Folder ? "Folder:" : "File:", {"OK", "Cancel"}, 0,
                                    true, initial);
    // Button 0 is OK; with another result the answer stays empty, which callers take as a cancel.
    if (r.button == 0) answer = r.field;
  } else if (!scripted) {
    std::fprintf(stderr, "%s: no answer (cancelled)\n", shownTitle.c_str());
  }
  std::lock_guard lock(state.mutex);
  // Cancelled choosers are recorded too, with an empty answer.
  detail::RecordShown(state.history, headless::ChooserShown{kind, owner, shownTitle, initial, answer});
  return answer;
}

bool Exists(const std::string& path, bool folder) {
  // stat follows symbolic links. Without `folder` whatever exists counts, a directory included.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return folder ? S_ISDIR(st.st_mode) : true;
}

// "/a/b.txt" gives "/a" and "/b.txt" gives "/", keeping the root's slash. A bare "b.txt" gives an
// empty string, which ChooserHook::Show ignores.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// What a chooser's hook sees: a hidden frame that answers CDM_GETFOLDERPATH with the folder
// shown, and a child of it that the hook is called with.
class ChooserHook {
 public:
  explicit ChooserHook(OPENFILENAME* ofn) : ofn_(ofn), hook_(reinterpret_cast<LPOFNHOOKPROC>(ofn->lpfnHook)) {
    frame_ = CreateWindowEx(0, "PelorinDialog", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Without a frame child_ stays null, and Show then never calls the hook.
    if (!frame_) return;
    SetWindowLongPtr(frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&folder_));
    SetWindowLongPtr(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc));
    child_ = CreateWindowEx(0, "PelorinDialog", "", WS_CHILD, 0, 0, 1, 1, frame_, nullptr, nullptr, nullptr);
  }
  ~ChooserHook() {
    if (frame_) DestroyWindow(frame_);
  }
  // The frame holds the address of this object's folder_ and is destroyed with the object, so a
  // copy could not share it.
  ChooserHook(const ChooserHook&) = delete;
  ChooserHook& operator=(const ChooserHook&) = delete;

  // Tells the hook of the folder now shown, unless it is the one shown already.
  void Show(const std::string& folder) {
    if (!child_ || folder.empty() || (shown_ && folder == folder_)) return;
    // Stored before the hook is called, because the hook may send CDM_GETFOLDERPATH to the frame
    // from inside the notification and must get the new folder.
    folder_ = folder;
    shown_ = true;
    OFNOTIFY notify{{frame_, 0, CDN_FOLDERCHANGE}, ofn_, ofn_->lpstrFile};
    hook_(child_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }

 private:
  static LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != CDM_GETFOLDERPATH) return DefWindowProc(hwnd, message, wParam, lParam);
    auto* folder = reinterpret_cast<const std::string*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // The size counts the terminator: "/tmp" needs 5 bytes and returns 5. If wParam is smaller,
    // nothing is copied and the answer is -1.
    const std::size_t need = folder ? folder->size() + 1 : 1;
    if (!folder || !lParam || wParam < need) return -1;
    std::memcpy(reinterpret_cast<char*>(lParam), folder->c_str(), need);
    return static_cast<LRESULT>(need);
  }

  OPENFILENAME* ofn_;
  LPOFNHOOKPROC hook_;
  HWND frame_ = nullptr;
  HWND child_ = nullptr;
  std::string folder_;
  bool shown_ = false;
};

std::string StartFolder(const OPENFILENAME* ofn) {
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) return ofn->lpstrInitialDir;
  char here[MAX_PATH] = {};
  // If the current folder cannot be read, the result is empty and Show skips it.
  return getcwd(here, sizeof here) ? here : "";
}

BOOL FileChooser(OPENFILENAME* ofn, headless::ChooserKind kind) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> visits;
  {
    std::lock_guard lock(Choosers().mutex);
    // Taken even when no hook is set, so scripted visits serve one file chooser and do not leak
    // into the next.
    visits.swap(Choosers().visits);
  }
  std::optional<ChooserHook> hook;
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) {
    hook.emplace(ofn);
    hook->Show(StartFolder(ofn));
    for (const std::string& folder : visits) hook->Show(folder);
  }
  // Bounded by nMaxFile, so a buffer without a terminator is not read past its end.
  std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  std::string path = Ask(kind, ofn->hwndOwner, ofn->lpstrTitle, initial);
  if (path.empty()) return FALSE;
  // The user went to the chosen file's folder before choosing it.
  if (hook) hook->Show(FolderOf(path));
  // Checked before the copy, so a path that does not fit leaves the caller's buffer as it was. A
  // path of 10 characters needs nMaxFile of at least 11.
  if (path.size() + 1 > ofn->nMaxFile) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path, false)) return FALSE;
  std::size_t slash = path.find_last_of('/');
  // A path without a slash names no folder to check, and one whose only slash is the first lies in
  // the root.
  if ((ofn->Flags & OFN_PATHMUSTEXIST) && slash != std::string::npos && slash > 0 &&
      !Exists(path.substr(0, slash), true))
    return FALSE;
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  ofn->nFileOffset = static_cast<WORD>(name);
  std::size_t dot = path.find_last_of('.');
  // For "/tmp/a.txt" the name starts at 5 and the extension at 7. In "/a.b/c" the last dot at 2
  // lies before the name at 5, so it does not count and the offset is 6, the terminator.
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    // Cuts a name that is too long for the title buffer instead of failing.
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
  // A path of MAX_PATH characters would leave no room for the terminator in the list's fixed
  // array.
  if (path.empty() || path.size() >= MAX_PATH) return nullptr;
  auto* list = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(ITEMIDLIST)));
  if (!list) return nullptr;
  std::memcpy(list->path, path.c_str(), path.size() + 1);
  if (info->pszDisplayName) {
    std::size_t slash = path.find_last_of('/');
    // "/home/docs" shows as "docs"; a path that ends in a slash, such as "/", is shown whole.
    std::string name = slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
    std::snprintf(info->pszDisplayName, MAX_PATH, "%s", name.c_str());
  }
  return list;
}

BOOL SHGetPathFromIDList(PIDLIST_ABSOLUTE list, char* path) {
  if (!list || !path) return FALSE;
  // Copies up to MAX_PATH bytes, so `path` must have that much room. The next line ends the text
  // even if the list's own has no terminator.
  std::memcpy(path, list->path, strnlen(list->path, MAX_PATH - 1) + 1);
  path[MAX_PATH - 1] = 0;
  return TRUE;
}

namespace headless {

void ScriptChooserAnswers(std::vector<std::string> answers) {
  ChooserState& state = Choosers();
  std::lock_guard lock(state.mutex);
  // Answers are added behind those still waiting, whereas ScriptChooserFolderVisits replaces the
  // earlier visits.
  state.script.insert(state.script.end(), answers.begin(), answers.end());
}

std::vector<ChooserShown> ChooserHistory() {
  ChooserState& state = Choosers();
  std::lock_guard lock(state.mutex);
  return state.history;
}

void ScriptChooserFolderVisits(std::vector<std::string> folders) {
  ChooserState& state = Choosers();
  std::lock_guard lock(state.mutex);
  state.visits = std::move(folders);
}

void ResetChoosers() {
  ChooserState& state = Choosers();
  std::lock_guard lock(state.mutex);
  state.script.clear();
  state.visits.clear();
  state.history.clear();
}

}  // namespace headless
}  // namespace win
