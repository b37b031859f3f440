/*
 * Opens a plug-in's editor briefly to show that it works, on an X window when DISPLAY is set and
 * on a headless platform window otherwise. The headless way is taken only for a module whose
 * dynamic section names the platform library, which is found by walking the loaded modules. Either
 * way the editor gets a few idle turns and is closed before its parent goes.
 */
#include "EditorParent.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "X11EditorWindow.h"
#include "win/window.h"

namespace vsthost {

namespace {

constexpr int kFrames = 10;

struct Search {
  const void* base;
  bool found = false;
  bool platform = false;
};

// Called by dl_iterate_phdr() for each loaded module: 0 moves on to the next, 1 ends the walk once
// the wanted module has been seen.
int Visit(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  if (reinterpret_cast<const void*>(info->dlpi_addr) != search->base) return 0;
  search->found = true;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    // Two passes are needed: a DT_NEEDED entry holds only an offset into the string table, and
    // that table's own entry may come later in the section.
    const char* strings = nullptr;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_STRTAB) {
        // glibc relocates the entry in place; other loaders leave it relative.
        const ElfW(Addr) at = d->d_un.d_ptr;
        strings = reinterpret_cast<const char*>(at < info->dlpi_addr ? info->dlpi_addr + at : at);
      }
    if (!strings) return 1;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_NEEDED && std::strstr(strings + d->d_un.d_val, "libpelorin-platform")) search->platform = true;
  }
  return 1;
}

}  // namespace

// The dispatcher lies inside the plug-in's module, so its address leads dladdr() to that module's
// load base.
bool UsesPlatformWindows(VstHost& host) {
  AEffect* effect = host.effect();
  Dl_info where{};
  if (!effect || !dladdr(reinterpret_cast<void*>(effect->dispatcher), &where)) return false;
  Search search{where.dli_fbase};
  dl_iterate_phdr(&Visit, &search);
  return search.platform;
}

bool TryEditor(VstHost& host, std::string& error) {
  AEffect* effect = host.effect();
  if (!effect || !(effect->flags & effFlagsHasEditor)) {
    error = "the plug-in has no editor";
    return false;
  }
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as no display.
  if (display && *display) {
    X11EditorWindow window(host);
    if (!window.open(100, 100, "pelorin-vst-host: " + host.fetchText(effGetEffectName))) {
      error = window.connected() ? window.error() : std::string("cannot open the display ") + display;
      return false;
    }
    std::printf("editor open in X window 0x%lx, %dx%d\n", window.window(), window.width(), window.height());
    window.runFrames(kFrames, X11EditorWindow::kMapTimeout);
    window.closeEditor();
    return true;
  }
  if (!UsesPlatformWindows(host)) {
    error =
        "the plug-in's editor draws on an X display and there is none: set DISPLAY (Xvfb serves), or leave "
        "out --editor";
    return false;
  }
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.lpszClassName = "PelorinVstHostEditor";
  win::RegisterClass(&wc);
  // Made 1x1 because the editor's size is asked only after it has opened; SetWindowPos() then
  // applies it.
  win::HWND parent = win::CreateWindowEx(0, wc.lpszClassName, "pelorin-vst-host", win::WS_VISIBLE, 100, 100, 1, 1,
                                         nullptr, nullptr, nullptr, nullptr);
  if (!parent) {
    error = "the host could not make its headless window";
    return false;
  }
  const bool opened = host.openEditor(parent);
  if (opened) {
    const ERect r = host.editorRect();
    win::SetWindowPos(parent, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, win::SWP_NOMOVE | win::SWP_NOZORDER);
    std::printf("editor open in a headless window, %dx%d\n", r.right - r.left, r.bottom - r.top);
    for (int i = 0; i < kFrames; ++i) {
      host.idleEditor();
      host.pump(0);
    }
    host.closeEditor();
  }
  // Reached whether or not the editor opened, so a later call can register the same class name
  // again.
  win::DestroyWindow(parent);
  win::UnregisterClass(wc.lpszClassName, nullptr);
  if (!opened) error = "the plug-in did not open its editor";
  return opened;
}

}  // namespace vsthost
