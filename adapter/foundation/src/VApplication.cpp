/*
 * Keeps process-wide application state, namely the instance and main window handles, the names and
 * the module path, and wraps the alert and folder dialogs. InitializeLibrary prepares OLE and the
 * start-up class records, and later calls merely add to the call count. The handles and the
 * initialised flag are atomic, but the strings are plain pointers with no lock. GetModulePath and
 * GetExecutableName return the kept objects themselves, so a later SetApplicationName changes the
 * text that earlier callers hold.
 */
#include "VApplication.h"

#include <atomic>
#include <cstdarg>
#include <string>
#include <vector>

#include "TextUtilities.h"
#include "VFont.h"
#include "VMouseCursor.h"
#include "VText.h"
#include "win/dialogs.h"
#include "win/module.h"
#include "win/ole.h"
#include "win/prompt.h"

#ifdef FOUNDATION_PROBE_REVISION
#include "VFontManager.h"
#endif

namespace VApplication {

using VFoundation::VString;

namespace {

std::atomic<std::int32_t> g_callCount{0};
std::atomic<bool> g_initialized{false};
std::atomic<win::HINSTANCE> g_instance{nullptr};
std::atomic<win::HWND> g_mainWindow{nullptr};
bool g_comInitialized = false;

// Made by the first SetApplicationName, kept for the life of the process.
VString* g_applicationName = nullptr;
VString* g_companyName = nullptr;
VString* g_applicationPath = nullptr;  // company + separator + application
VString* g_modulePath = nullptr;
VString* g_executableName = nullptr;

constexpr std::size_t kAlertBufferSize = 1024;

using Accessor = VFoundation::VClass* (*)();
constexpr Accessor kStartupRecords[] = {
    &VFoundation::VText::StaticClass,
    &VFoundation::VFont::StaticClass,
    &VFoundation::VMouseCursor::StaticClass,
};

// The whole path, however long: the buffer grows until nothing is cut.
std::string ProgramPath() {
  std::vector<char> path(win::MAX_PATH);
  for (;;) {
    win::DWORD n = win::GetModuleFileName(nullptr, path.data(), static_cast<win::DWORD>(path.size()));
    if (n == 0) return {};
    // A result that fills the buffer may have been cut, so only a length below its size is
    // accepted; otherwise the buffer doubles and the call is repeated.
    if (n < path.size()) return std::string(path.data(), n);
    path.resize(path.size() * 2);
  }
}

// The existing object is refilled rather than replaced, which keeps pointers already handed out by
// the getters valid.
void Keep(VString*& slot, const char* text) {
  if (!slot) slot = VString::Create();
  if (slot) slot->SetString(text);
}

VString* KeptOrEmpty(VString* kept) { return kept ? kept : VString::EmptyString(); }

}  // namespace

bool InitializeLibrary() {
  g_callCount.fetch_add(1, std::memory_order_relaxed);
  if (g_initialized.load(std::memory_order_acquire)) return true;
  win::OleInitialize(nullptr);
  // Calling an accessor makes its class record, so this work happens at start-up and not at first
  // use.
  for (Accessor accessor : kStartupRecords) accessor();
#ifdef FOUNDATION_PROBE_REVISION
  VFoundation::VFontManager::EnumerateFonts();
#endif
  // Stored last, with release order, so a thread that reads true also sees the records made above.
  g_initialized.store(true, std::memory_order_release);
  return true;
}

std::int32_t InitializeLibraryCallCount() { return g_callCount.load(std::memory_order_relaxed); }

bool IsLibraryInitialized() { return g_initialized.load(std::memory_order_acquire); }

void SetInstanceHandle(win::HINSTANCE instance) { g_instance.store(instance, std::memory_order_release); }

win::HINSTANCE GetInstanceHandle() { return g_instance.load(std::memory_order_acquire); }

void SetMainWindow(win::HWND window) { g_mainWindow.store(window, std::memory_order_release); }

win::HWND GetMainWindow() { return g_mainWindow.load(std::memory_order_acquire); }

void SetApplicationName(const char* applicationName, const char* companyName) {
  Keep(g_applicationName, applicationName);
  Keep(g_companyName, companyName);
  // The path starts as the company name and the application name is appended to it, so this text
  // must be reset on each call or the components would pile up.
  Keep(g_applicationPath, companyName);
  if (g_applicationPath) g_applicationPath->AppendPathComponent(applicationName ? applicationName : "");
  Keep(g_modulePath, ProgramPath().c_str());
  if (!g_executableName) g_executableName = VString::Create();
  // Needs the module path filled in just above; the last component is written into the executable
  // name's own object.
  if (g_executableName && g_modulePath) g_modulePath->LastPathComponent(*g_executableName);
}

VString* GetModulePath() { return KeptOrEmpty(g_modulePath); }

VString* GetExecutableName() { return KeptOrEmpty(g_executableName); }

void Alert(const char* format, ...) {
  char buffer[kAlertBufferSize] = {};
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters, leaving room for the terminator.
  VFoundation::StringPrintfV(buffer, sizeof buffer, format, args);
  va_end(args);
  win::MessageBox(GetMainWindow(), buffer, "Alert", win::MB_OK);
}

VString BrowseForFolder(const char* prompt, win::HWND owner) {
  // COM is initialised once, on the thread of the first call, and a plain flag remembers it. Keep
  // later calls on that same thread.
  if (!g_comInitialized) {
    win::CoInitialize(nullptr);
    g_comInitialized = true;
  }
  // The layer's path limit, not the system's old 260: a native path comes back whole.
  std::vector<char> displayName(win::MAX_PATH, '\0');
  win::BROWSEINFO info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName.data();
  info.lpszTitle = prompt;
  info.ulFlags = win::BIF_RETURNONLYFSDIRS | win::BIF_NEWDIALOGSTYLE;
  VString chosen;
  win::PIDLIST_ABSOLUTE item = win::SHBrowseForFolder(&info);
  // No item means that nothing was chosen, and the caller gets a string with no text set.
  if (!item) return chosen;
  std::vector<char> path(win::MAX_PATH, '\0');
  if (win::SHGetPathFromIDList(item, path.data())) chosen.SetString(path.data());
  // The item list belongs to the caller of SHBrowseForFolder, so it is freed even when no path
  // could be taken from it.
  win::CoTaskMemFree(item);
  return chosen;
}

}  // namespace VApplication
