#include "win/hosted_window.h"

#include <memory>
#include <mutex>

#include "win/dialog_proc.h"
#include "window_table.h"

namespace win {

namespace {

constexpr char kHostedClass[] = "PelorinHostedWindow";

struct HostedState {
  void* toolkitWindow;
};

void EnsureHostedClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    detail::WindowTable::Instance().AddBuiltinClass(kHostedClass, DefDlgProc, nullptr, nullptr, DLGWINDOWEXTRA);
  });
}

}  // namespace

HWND CreateHostedWindow(void* toolkitWindow) {
  EnsureHostedClass();
  // Hidden and without a title, so that no window search of this layer finds it.
  HWND hwnd = CreateWindowEx(0, kHostedClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  auto w = detail::WindowTable::Instance().Find(hwnd);
  // Attached only after creation, so until then HostedToolkitWindow returns null for this window.
  w->builtinState = std::make_shared<HostedState>(HostedState{toolkitWindow});
  return hwnd;
}

void* HostedToolkitWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto w = detail::WindowTable::Instance().Find(hwnd, true);
  // The class name is checked before the cast below because builtinState does not carry its type.
  if (!w || w->destroying || !w->cls || w->cls->name != kHostedClass || !w->builtinState) return nullptr;
  return static_cast<HostedState*>(w->builtinState.get())->toolkitWindow;
}

}  // namespace win
