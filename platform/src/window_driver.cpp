// The driver of this process: headless unless X11 is asked for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "headless_driver.h"
#include "window_table.h"
#include "win/driver.h"

namespace win::detail {

namespace {

std::mutex g_mutex;
WindowDriverBase* g_driver = nullptr;  // lives as long as the process

WindowDriverBase* Choose() {
  const char* wanted = std::getenv("PELORIN_WINDOW_DRIVER");
  if (wanted && std::strcmp(wanted, "x11") == 0) {
    std::string why;
    if (auto x = MakeX11Driver(nullptr, &why)) return x.release();
    std::fprintf(stderr, "windows: X11 driver unavailable (%s); using the headless driver\n", why.c_str());
  }
  return MakeHeadlessDriver().release();
}

}  // namespace

WindowDriverBase& Driver() {
  std::lock_guard lock(g_mutex);
  if (!g_driver) g_driver = Choose();
  return *g_driver;
}

WindowDriverBase* ChosenDriver() {
  std::lock_guard lock(g_mutex);
  return g_driver;
}

std::unique_ptr<WindowDriverBase> MakeHeadlessDriver() { return std::make_unique<HeadlessDriver>(); }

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
  std::lock_guard lock(detail::g_mutex);
  // The previous driver stays allocated: code may still hold a reference from this call.
  static auto* retired = new std::vector<detail::WindowDriverBase*>;
  retired->push_back(detail::g_driver);
  detail::g_driver = next.release();
  return true;
}

WindowDriver CurrentWindowDriver() { return detail::Driver().Kind(); }

}  // namespace win
