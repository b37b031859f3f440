#pragma once
// What a person does at the test display, through XTest, and the event line that shows the
// page has acted on it.
#include <string>
#include <vector>

#include <wx/gdicmn.h>

namespace enginetest {

struct PersonsAct {
  // A point of the browser window: the pointer goes there first, unless it stays where the
  // last act left it (a double click's second click).
  wxPoint at{};
  // The event line to wait for before the next act (or any of several, joined by " | ");
  // empty: the next act follows at once.
  std::string then{};
  // Keys (X keysym names) pressed in order and let go in reverse; none: a click.
  std::vector<std::string> keys{};
  // Milliseconds the X server waits before the act's first event (XTest's own delay), so
  // that the acts follow each other as a person's would, whatever the test does meanwhile.
  unsigned long delay = 0;
  bool stay = false;
  // The pointer's button a click presses: 1 the first, 3 the one that opens a context menu.
  unsigned button = 1;
};

}  // namespace enginetest
