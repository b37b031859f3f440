// Drop-target registration and the shell-link stand-in.
#include <limits.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "builtin_classes.h"
#include "window_table.h"
#include "win/dragdrop.h"
#include "win/error.h"
#include "win/testing/headless.h"

namespace win {

using detail::WindowTable;

// A window holds at most one target; a second registration is refused until RevokeDragDrop removes
// the first.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return DRAGDROP_E_INVALIDHWND;
  if (w->dropTarget) return DRAGDROP_E_ALREADYREGISTERED;
  // This reference belongs to the window and is given back by RevokeDragDrop.
  target->AddRef();
  w->dropTarget = target;
  WindowTable::Instance().Log("RegisterDragDrop");
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return DRAGDROP_E_INVALIDHWND;
  IDropTarget* target = w->dropTarget;
  if (!target) return DRAGDROP_E_NOTREGISTERED;
  // Cleared before the release, which may destroy the target, so the window never holds a dangling
  // pointer.
  w->dropTarget = nullptr;
  target->Release();
  return S_OK;
}

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return;
  if (accept)
    w->exStyle |= WS_EX_ACCEPTFILES;
  else
    w->exStyle &= ~WS_EX_ACCEPTFILES;
}

namespace {

// Measures first, then converts. A length of -1 makes the count include the terminator, so "ab"
// needs 3 bytes and the extra null is popped at the end. Null input gives an empty string.
std::string Narrow(const WCHAR* wide) {
  if (!wide) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
  if (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// A shell link is a symbolic link here; resolving it never searches anything.
class ShellLink final : public IShellLink, public IPersistFile {
 public:
  // Both bases derive from IUnknown, so IUnknown is always answered through the IShellLink side to
  // give the object one identity. Success adds a reference the caller must release.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShellLinkA) {
      *object = static_cast<IShellLink*>(this);
    } else if (iid == IID_IPersistFile) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The count is kept in a local because the object may be gone by the return.
    ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(const WCHAR* fileName, DWORD) override {
    std::string path = Narrow(fileName);
    struct stat st;
    // lstat looks at the link itself, so a link with a missing target still loads and only Resolve
    // fails. A failed load keeps the previous link.
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return E_FAIL;
    link_ = path;
    // Otherwise GetPath would go on answering with the previous link's target.
    resolved_.clear();
    return S_OK;
  }
  HRESULT Save(const WCHAR*, BOOL) override { return E_NOTIMPL; }
  HRESULT SaveCompleted(const WCHAR*) override { return E_NOTIMPL; }
  HRESULT GetCurFile(WCHAR**) override { return E_NOTIMPL; }
  HRESULT GetPath(char* file, int size, void*, DWORD) override {
    if (!file || size <= 0) return E_INVALIDARG;
    // Before a successful Resolve this is the path of the link itself, not of its target.
    const std::string& path = resolved_.empty() ? link_ : resolved_;
    if (path.empty()) return S_FALSE;
    // Cuts to fit and always terminates: "/tmp/x" with size 5 yields "/tmp".
    std::size_t n = std::min<std::size_t>(path.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(file, path.data(), n);
    file[n] = 0;
    return S_OK;
  }
  HRESULT Resolve(HWND, DWORD) override {
    if (link_.empty()) return E_FAIL;
    char buffer[PATH_MAX];
    // Follows the whole chain of links and fails if the final target does not exist.
    if (!realpath(link_.c_str(), buffer)) return E_FAIL;
    resolved_ = buffer;
    return S_OK;
  }

 private:
  ~ShellLink() = default;
  // Starts at one, the creator's own reference.
  std::atomic<ULONG> count_{1};
  std::string link_;
  std::string resolved_;
};

}  // namespace

namespace detail {

HRESULT CreateShellLink(IUnknown* outer, const IID& iid, void** object) {
  if (outer) return E_INVALIDARG;
  auto* link = new ShellLink;
  HRESULT hr = static_cast<IShellLink*>(link)->QueryInterface(iid, object);
  // Drops the creator's reference. After a successful query the caller's reference remains (1, 2,
  // then 1); after a failed one the count reaches zero and the link is destroyed.
  static_cast<IShellLink*>(link)->Release();
  return hr;
}

}  // namespace detail

}  // namespace win
