#pragma once
// The toolkit inside a test process: a console start for socket and process tests,
// and a GUI start on the test display (Xvfb) for window tests.
#include <chrono>
#include <functional>
#include <string>

namespace remotetest {

// Starts the toolkit without windows; stopped at process exit.
void StartConsoleToolkit();
// Starts the toolkit on $PELORIN_TEST_DISPLAY; false without one (the test then skips),
// and false with a failure added when the toolkit cannot start on it.
bool StartGuiToolkit();
// Dispatches the toolkit's events until `done` holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);
// Where pictures for a person go: $PELORIN_SCREENSHOT_DIR, else the build's
// Testing/screenshots folder (made when missing).
std::string ScreenshotDir();
// Writes a PNG of the window's screen area there, read from the X server; its path.
std::string SaveScreenshot(void* window, const std::string& name);

}  // namespace remotetest
