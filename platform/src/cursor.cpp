// System cursors and the current cursor.
#include <mutex>
#include <string>

#include "hook_resets.h"
#include "window_driver.h"
#include "window_table.h"
#include "win/cursor.h"
#include "win/error.h"
#include "win/testing/headless.h"

namespace win {

namespace {

// Guards the two variables below. It is released before the window driver is called, so the driver
// never runs under this lock.
std::mutex g_cursorMutex;
HCURSOR g_current = nullptr;
int g_displayCount = 0;

bool IsSystemCursor(std::uintptr_t id) {
  return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) || id == 32648 || id == 32649;
}

// A system cursor's handle carries its id in a tagged value no pointer can have.
HCURSOR HandleOf(std::uintptr_t id) { return reinterpret_cast<HCURSOR>((std::uintptr_t{0x3C} << 48) | id); }
// Checks the tag in the top 16 bits before trusting the low 16. Id 32512 (0x7F00) becomes
// 0x003C000000007F00 and reads back as 32512; null or an untagged value gives 0.
unsigned IdOf(HCURSOR c) {
  auto v = reinterpret_cast<std::uintptr_t>(c);
  return (v >> 48) == 0x3C ? static_cast<unsigned>(v & 0xFFFF) : 0;
}

}  // namespace

// The name is read as an integer id and never dereferenced, so a real string pointer fails the
// range check like an unknown id.
HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
  auto id = reinterpret_cast<std::uintptr_t>(name);
  if (instance != nullptr || !IsSystemCursor(id)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return HandleOf(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  unsigned id;
  bool visible;
  {
    std::lock_guard lock(g_cursorMutex);
    // An untagged handle is refused: nothing changes and the caller gets the cursor still in use.
    // Null passes, and hides the shape.
    if (cursor && !IdOf(cursor)) return g_current;
    old = g_current;
    g_current = cursor;
    id = IdOf(cursor);
    visible = g_displayCount >= 0 && cursor;
  }
  detail::WindowTable::Instance().Log("SetCursor " + std::to_string(id));
  detail::Driver().ShowCursorShape(id, visible);
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard lock(g_cursorMutex);
  return g_current;
}

int ShowCursor(BOOL show) {
  int count;
  unsigned id;
  {
    std::lock_guard lock(g_cursorMutex);
    // The count nests: from 0, two hides give -2, and two shows are needed before the shape is
    // visible again at 0.
    count = show ? ++g_displayCount : --g_displayCount;
    id = IdOf(g_current);
  }
  detail::Driver().ShowCursorShape(id, count >= 0 && id != 0);
  return count;
}

namespace headless {

unsigned CurrentCursorId() {
  std::lock_guard lock(g_cursorMutex);
  return IdOf(g_current);
}

int CursorDisplayCount() {
  std::lock_guard lock(g_cursorMutex);
  return g_displayCount;
}

void ResetCursors() {
  std::lock_guard lock(g_cursorMutex);
  g_current = nullptr;
  g_displayCount = 0;
}

}  // namespace headless
}  // namespace win
