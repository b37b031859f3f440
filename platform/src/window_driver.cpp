// The driver of this process: headless unless X11 is asked for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "headless_driver.h"
#include "window_table.h"
#include "win/driver.h"
#include "win/embedded_window.h"
#include "win/testing/x11.h"

namespace win::detail {

namespace {

std::mutex g_driverMutex;
WindowDriverBase* g_driver = nullptr;  // lives as long as the process

// A person may ask for real windows with PELORIN_WINDOW_DRIVER=x11; any other value is
// refused, as it would give windows no one can see.
WindowDriverBase* Choose() {
  const char* wanted = std::getenv("PELORIN_WINDOW_DRIVER");
  if (wanted && std::strcmp(wanted, "x11") == 0) {
    std::string why;
    if (auto x = MakeX11Driver(nullptr, &why)) return x.release();
    std::fprintf(stderr, "windows: X11 driver unavailable (%s); using the headless driver\n", why.c_str());
  } else if (wanted) {
    std::fprintf(stderr,
                 "windows: PELORIN_WINDOW_DRIVER=\"%s\" is refused: the only driver it can ask for is \"x11\"\n",
                 wanted);
  }
  return MakeHeadlessDriver().release();
}

}  // namespace

WindowDriverBase& Driver() {
  std::lock_guard lock(g_driverMutex);
  if (!g_driver) g_driver = Choose();
  return *g_driver;
}

WindowDriverBase* ChosenDriver() {
  std::lock_guard lock(g_driverMutex);
  return g_driver;
}

std::unique_ptr<WindowDriverBase> MakeHeadlessDriver() { return std::make_unique<HeadlessDriver>(); }

namespace {

// Replaces the driver. The previous one stays allocated: code may still hold a reference
// from this call.
void Install(std::unique_ptr<WindowDriverBase> next) {
  std::lock_guard lock(g_driverMutex);
  static auto* retired = new std::vector<WindowDriverBase*>;
  retired->push_back(g_driver);
  g_driver = next.release();
}

}  // namespace

bool IsXWindowId(HWND value) {
  const auto id = reinterpret_cast<std::uintptr_t>(value);
  return id != 0 && id < (std::uintptr_t{1} << 29);
}

HWND ForeignParentFor(HWND value) {
  if (!IsXWindowId(value)) return nullptr;
  const auto id = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(value));
  std::string why;
  if (Driver().Kind() != WindowDriver::X11) {
    // A host's X window says the process has a display; the headless driver gives way
    // unless it has windows on show.
    for (auto& w : WindowTable::Instance().TopLevels())
      if (w->visible) why = "windows of the headless driver are on show";
    std::unique_ptr<WindowDriverBase> x;
    if (why.empty()) x = MakeX11Driver(nullptr, &why);
    if (x && !x->ForeignWindowExists(id)) why = "no such window";
    if (why.empty()) Install(std::move(x));
  }
  HWND hwnd = why.empty() ? Driver().ForeignParent(id) : nullptr;
  if (!hwnd && why.empty()) why = "no such window";
  if (!hwnd) std::fprintf(stderr, "windows: no window inside X window 0x%lx (%s)\n", id, why.c_str());
  return hwnd;
}

HeadlessDriver* ActiveHeadless() {
  auto& d = Driver();
  return d.Kind() == WindowDriver::Headless ? static_cast<HeadlessDriver*>(&d) : nullptr;
}

}  // namespace win::detail

namespace win {

bool SelectWindowDriver(WindowDriver driver, const char* display, std::string* why) {
  auto& current = detail::Driver();
  if (current.Kind() == driver) return true;
  if (detail::WindowTable::Instance().Live() > 0) {
    if (why) *why = "windows already exist";
    return false;
  }
  std::unique_ptr<detail::WindowDriverBase> next =
      driver == WindowDriver::X11 ? detail::MakeX11Driver(display, why) : detail::MakeHeadlessDriver();
  if (!next) return false;
  detail::Install(std::move(next));
  return true;
}

bool InForeignWindow(HWND hwnd) {
  auto w = detail::WindowTable::Instance().Find(hwnd, true);
  auto root = w ? detail::RootOf(w) : nullptr;
  return root && root->foreignParent != 0;
}

WindowDriver CurrentWindowDriver() { return detail::Driver().Kind(); }

unsigned long EmbedXWindow(HWND child) {
  auto w = detail::WindowTable::Instance().Find(child, true);
  if (!w || w->TopLevel() || w->destroying) return 0;
  return detail::Driver().Embed(*w);
}

}  // namespace win

namespace win::testing {

HWND ForeignParentWindow(unsigned long xid) {
  for (auto& w : detail::WindowTable::Instance().TopLevels())
    if (w->foreignParent == xid && !w->destroying) return w->handle;
  return nullptr;
}

}  // namespace win::testing
