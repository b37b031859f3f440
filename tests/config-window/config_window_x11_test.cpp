// The configuration window on a real display (Xvfb, named by scripts/test in
// PELORIN_TEST_DISPLAY) with the X11 driver: the screen shows what the layer composed,
// typing into a cell editor renames as headless typing does, and the program itself
// ends with status 0 on a click on Quit. Without a display they skip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CVstWrapperPluginMaker.h"
#include "CVstWrapperTableHelper.h"
#include "ConfigTestSupport.h"
#include "ConfigWindow.h"
#include "CtrlTextBox.h"
#include "ArtworkMarker.h"
#include "PelorinVersion.h"
#include "ProgramFolder.h"
#include "test_support.h"
#include "win/driver.h"
#include "win/message.h"
#include "win/gdi.h"
#include "win/testing/gdi.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/prompt.h"
#include "scoped_variable.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "x11_person.h"

namespace fs = std::filesystem;
using configtest::ConfigWindow;

namespace {

// Only safety nets: on a busy machine the X server may take seconds to show a window.
constexpr win::DWORD kDeadlineMs = 60000;
constexpr auto kDeadline = std::chrono::seconds(60);

class ConfigWindowX11 : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("PELORIN_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
    std::string why;
    ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
    display_ = display;
    x_ = XOpenDisplay(display);
    ASSERT_NE(x_, nullptr);
    programs_ = configtest::StageProgramFolder({"Tolvane", "Sondrel"});
    plugins_ = configtest::MakePluginFolder();
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
  }
  // Pixels of the screen at `at` that differ from `model` (-1: the screen could not be read).
  int Differences(const win::headless::Picture& model, win::POINT at) {
    return testsupport::ScreenDifferences(x_, at.x, at.y, model);
  }
  // From another connection, as a person would.
  void ClickAt(int x, int y) {
    XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
  }
  void TypeKey(KeySym sym, bool shifted = false) {
    const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(x_, sym);
    if (shifted) XTestFakeKeyEvent(x_, shift, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(x_, shift, False, CurrentTime);
    XFlush(x_);
  }
  std::uint32_t ScreenPixel(int x, int y) { return testsupport::ScreenPixel(x_, x, y); }
  // Where the frame puts the program's window: centred on the screen.
  win::POINT WindowOrigin() {
    return {(DisplayWidth(x_, DefaultScreen(x_)) - 888) / 2, (DisplayHeight(x_, DefaultScreen(x_)) - 515) / 2};
  }

  std::string display_, programs_, plugins_;
  Display* x_ = nullptr;
};

TEST_F(ConfigWindowX11, TheScreenShowsTheWindowAndTypingRenamesInTheCellEditor) {
  std::string why;
  ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::X11, display_.c_str(), &why)) << why;
  OverrideProgramFolder(programs_);
  CVstPluginInfo delay;
  delay.isValidPlugin = 1;
  delay.originalName = delay.friendlyName = "Delay";
  delay.vendorName = "Acme";
  delay.pathOnDisk = "/plugins/Delay.so";
  delay.uniqueIdentifier = 4242;
  delay.Save();
  RunOptions options;
  ConfigWindow w(options);
  win::RECT rect{};
  win::GetWindowRect(w.ui->GetMainWindow(), &rect);
  const win::POINT origin{rect.left, rect.top};
  int differences = -1;
  win::PumpUntil(
      [&] {
        differences = Differences(win::headless::Snapshot(w.ui->GetMainWindow()), origin);
        return differences == 0;
      },
      kDeadlineMs);
  EXPECT_EQ(differences, 0) << "the screen equals the backing store";

  // A click on the display-name cell opens the editor; typed keys go into it.
  const win::POINT cell = w.Screen(ConfigWindow::ColumnX(CVstWrapperTableHelper::kDisplayName), ConfigWindow::RowY(0));
  ClickAt(cell.x, cell.y);
  VCtrl::CtrlTextBox* box = w.ui->GetTableHelper()->TextBox();
  ASSERT_TRUE(win::PumpUntil([&] { return box->IsEditing(); }, kDeadlineMs));
  TypeKey(XK_F, true);
  TypeKey(XK_o);
  TypeKey(XK_o);
  TypeKey(XK_Return);
  ASSERT_TRUE(win::PumpUntil([&] { return !box->IsEditing(); }, kDeadlineMs));
  EXPECT_EQ(w.ui->Database()[0].friendlyName, "Foo") << "as headless typing gives";
  EXPECT_EQ(configtest::LoadRecord("Delay").friendlyName, "Foo");
  OverrideProgramFolder("");
}

TEST_F(ConfigWindowX11, TheProgramEndsWithZeroOnAClickOnQuit) {
  const int screenWidth = DisplayWidth(x_, DefaultScreen(x_));
  const int screenHeight = DisplayHeight(x_, DefaultScreen(x_));
  // Centred on the screen, as the frame places it.
  const int left = (screenWidth - 888) / 2;
  const int top = (screenHeight - 515) / 2;
  const std::string program = programs_ + "/Tolvane";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("PELORIN_WINDOW_DRIVER");
    execl(program.c_str(), program.c_str(), "-nosplash", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Shown once the Quit button's picture is on the screen.
  const ArtworkColour quit = ArtworkMarkerColour(4011);
  auto shown = [](unsigned v) { return (v * 255u) >> 8; };
  const std::uint32_t quitPixel = (shown(quit.red) << 16) | (shown(quit.green) << 8) | shown(quit.blue);
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = -1;
  bool ended = false;
  bool clicked = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (!clicked && ScreenPixel(left + 356, top + 490) == quitPixel) {
      ClickAt(left + 355 + 69, top + 489 + 9);
      clicked = true;
    }
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) XSync(x_, False);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "Tolvane did not end within the safety net";
  EXPECT_TRUE(clicked) << "it ended before its window was shown";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The screen's pixels in a rectangle (0x00RRGGBB, rows top first); empty when unreadable.
win::headless::Picture ScreenArea(Display* x, int left, int top, int width, int height) {
  win::headless::Picture picture;
  XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = width;
  picture.height = height;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
  XDestroyImage(image);
  return picture;
}

// Writes a picture as a PNG beside the test program, for a person to look at.
void SaveForALook(const win::headless::Picture& picture, const std::string& name) {
  win::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win::HBITMAP bitmap = win::CreateDIBSection(nullptr, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(std::uint32_t));
  const std::string path = fs::read_symlink("/proc/self/exe").parent_path().string() + "/" + name;
  EXPECT_TRUE(win::gdi_testing::WriteBitmapPng(bitmap, path)) << path;
  win::DeleteObject(bitmap);
}

// The viewable top-level window of the screen whose name is `name`, as its screen rectangle.
std::optional<win::RECT> TopLevelNamed(Display* x, const std::string& name) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::optional<win::RECT> found;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    char* shown = nullptr;
    if (XFetchName(x, children[i], &shown) && shown) {
      if (name == shown)
        found =
            win::RECT{attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height};
      XFree(shown);
    }
  }
  if (children) XFree(children);
  return found;
}

// The viewable windows of the screen that no window manager frames (pop-up menus).
std::vector<win::RECT> PopUps(Display* x) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<win::RECT> found;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
        attributes.override_redirect)
      found.push_back(
          win::RECT{attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height});
  }
  if (children) XFree(children);
  return found;
}

// A child Tolvane on the test display, ended and reaped with the test.
class TolvaneOnDisplay {
 public:
  TolvaneOnDisplay(const std::string& program, const std::string& display, const std::vector<std::string>& args) {
    child_ = fork();
    if (child_ != 0) return;
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("PELORIN_WINDOW_DRIVER");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ~TolvaneOnDisplay() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  TolvaneOnDisplay(const TolvaneOnDisplay&) = delete;
  TolvaneOnDisplay& operator=(const TolvaneOnDisplay&) = delete;
  bool Started() const { return child_ > 0; }
  pid_t Pid() const { return child_; }

 private:
  pid_t child_ = -1;
};

// A property of 32-bit items, as Xlib hands them out (one long each); empty when missing.
std::vector<unsigned long> CardinalProperty(Display* x, ::Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1L << 20, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

// The top-level window of the process `pid` (its _NET_WM_PID) named `name`, or 0.
::Window TopLevelOf(Display* x, pid_t pid, const std::string& name) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (CardinalProperty(x, children[i], "_NET_WM_PID") != std::vector<unsigned long>{static_cast<unsigned long>(pid)})
      continue;
    char* shown = nullptr;
    if (XFetchName(x, children[i], &shown) && shown) {
      if (name == shown) found = children[i];
      XFree(shown);
    }
  }
  if (children) XFree(children);
  return found;
}

// The value of `key` in a desktop entry, or empty.
std::string DesktopEntryValue(const std::string& entry, const std::string& key) {
  const std::string text = "\n" + testsupport::ReadFile(entry);
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

// The rows and columns of `picture` that hold dark (text) pixels, inside `area`.
win::RECT DarkBounds(const win::headless::Picture& picture, const win::RECT& area) {
  win::RECT bounds{area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t p = picture.At(x, y);
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 64) continue;
      bounds.left = std::min(bounds.left, static_cast<win::LONG>(x));
      bounds.top = std::min(bounds.top, static_cast<win::LONG>(y));
      bounds.right = std::max(bounds.right, static_cast<win::LONG>(x + 1));
      bounds.bottom = std::max(bounds.bottom, static_cast<win::LONG>(y + 1));
    }
  return bounds;
}

// The share of dark pixels: a window not yet painted is black.
double DarkShare(const win::headless::Picture& picture) {
  const win::RECT all{0, 0, picture.width, picture.height};
  std::size_t dark = 0;
  for (int y = all.top; y < all.bottom; ++y)
    for (int x = all.left; x < all.right; ++x) {
      const std::uint32_t p = picture.At(x, y);
      dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) <= 3 * 64;
    }
  return picture.pixels.empty() ? 1.0 : static_cast<double>(dark) / static_cast<double>(picture.pixels.size());
}

// A task bar ties the program's window to its menu entry by its class, the desktop entry's
// StartupWMClass, and to its process and machine, and shows its icon and its title, which
// carries the package's version.
TEST_F(ConfigWindowX11, TheWindowNamesItsProgramProcessIconAndVersion) {
  TolvaneOnDisplay tolvane(programs_ + "/Tolvane", display_, {"-nosplash"});
  ASSERT_TRUE(tolvane.Started());
  const std::string title = std::string("Rendaro Adapter ") + pelorin::kVersion;
  ::Window window = 0;
  testsupport::WaitUntil([&] { return (window = TopLevelOf(x_, tolvane.Pid(), title)) != 0; }, kDeadline);
  ASSERT_NE(window, 0u) << "no window of the program's process named " << title;

  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(x_, window, &hint));
  const std::string name = hint.res_name ? hint.res_name : "";
  const std::string windowClass = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  EXPECT_EQ(name, "Tolvane");
  EXPECT_EQ(windowClass,
            DesktopEntryValue(std::string(PELORIN_SOURCE_ROOT) + "/packaging/Tolvane.desktop", "StartupWMClass"));
  EXPECT_EQ(windowClass, "Tolvane");

  XTextProperty machine{};
  ASSERT_TRUE(XGetWMClientMachine(x_, window, &machine));
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(machine.value), machine.nitems), host);
  XFree(machine.value);

  // The program's icon, 32 pixels square, opaque, drawn in more than one colour.
  const std::vector<unsigned long> icon = CardinalProperty(x_, window, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u) << "no _NET_WM_ICON";
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  ASSERT_EQ(icon.size(), 2 + icon[0] * icon[1]);
  // Xlib hands each 32-bit item out in a long, sign-extended.
  std::vector<std::uint32_t> colours;
  for (auto pixel = icon.begin() + 2; pixel != icon.end(); ++pixel) colours.push_back(*pixel & 0xFFFFFFFFu);
  for (const std::uint32_t pixel : colours) EXPECT_EQ(pixel >> 24, 0xFFu) << std::hex << pixel;
  std::sort(colours.begin(), colours.end());
  EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 1);
}

TEST_F(ConfigWindowX11, TheAlertForAPlugInFolderThatCannotBeMadeShowsItsWholeText) {
  const std::string root = testsupport::WinRoot();
  ASSERT_TRUE(testsupport::WriteFile(root + "/file", "x"));
  testsupport::ScopedVariable common("CommonProgramFiles", (root + "/file/sub").c_str());
  TolvaneOnDisplay tolvane(programs_ + "/Tolvane", display_, {"-nosplash"});
  ASSERT_TRUE(tolvane.Started());
  std::optional<win::RECT> box;
  testsupport::WaitUntil([&] { return (box = TopLevelNamed(x_, "Alert")).has_value(); }, kDeadline);
  ASSERT_TRUE(box) << "no alert on the screen";
  const int width = box->right - box->left, height = box->bottom - box->top;
  win::headless::Picture picture;
  // Drawn once its face is up and it shows text.
  testsupport::WaitUntil(
      [&] {
        picture = ScreenArea(x_, box->left, box->top, width, height);
        return !picture.pixels.empty() && DarkShare(picture) < 0.2 &&
               DarkBounds(picture, {0, 0, width, height}).right > 0;
      },
      kDeadline);
  SaveForALook(picture, "tolvane_alert_plug_in_folder.png");
  // The text: above the buttons, inside the box with a margin on every side.
  const win::RECT text = DarkBounds(picture, {0, 0, width, height - 44});
  EXPECT_GE(text.left, 8) << "text starts at the box's edge";
  EXPECT_LE(text.right, width - 8) << "text runs to the box's right edge: it is cut";
  // The message is about 320 characters: at least four lines at the width of the box,
  // its second sentence among them.
  EXPECT_GE(text.bottom - text.top, 4 * 12) << "the text takes " << text.bottom - text.top << " pixels in height";
}

TEST_F(ConfigWindowX11, TheToolsMenuStaysOnTheScreen) {
  const int screenWidth = DisplayWidth(x_, DefaultScreen(x_));
  const int screenHeight = DisplayHeight(x_, DefaultScreen(x_));
  const int left = (screenWidth - 888) / 2;
  const int top = (screenHeight - 515) / 2;
  TolvaneOnDisplay tolvane(programs_ + "/Tolvane", display_, {"-nosplash"});
  ASSERT_TRUE(tolvane.Started());
  // Shown once the Tools button's picture is on the screen.
  const ArtworkColour tools = ArtworkMarkerColour(4009);
  auto shown = [](unsigned v) { return (v * 255u) >> 8; };
  const std::uint32_t toolsPixel = (shown(tools.red) << 16) | (shown(tools.green) << 8) | shown(tools.blue);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ScreenPixel(left + 779, top + 26) == toolsPixel; }, kDeadline));
  // A click on the button's right end, as near the screen's edge as the button goes.
  ClickAt(left + 778 + 88, top + 25 + 10);
  std::vector<win::RECT> menus;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !(menus = PopUps(x_)).empty(); }, kDeadline)) << "no menu shown";
  const win::RECT menu = menus.front();
  win::headless::Picture picture;
  testsupport::WaitUntil(
      [&] {
        picture = ScreenArea(x_, 0, 0, screenWidth, screenHeight);
        return !picture.pixels.empty() &&
               DarkBounds(picture, {menu.left, menu.top, menu.right, menu.bottom}).right > menu.left;
      },
      kDeadline);
  SaveForALook(picture, "tolvane_tools_menu.png");
  EXPECT_GE(menu.left, 0);
  EXPECT_GE(menu.top, 0);
  EXPECT_LE(menu.right, screenWidth) << "the menu runs off the screen's right edge";
  EXPECT_LE(menu.bottom, screenHeight);
  // Its longest entry is drawn whole inside it.
  const win::RECT text = DarkBounds(picture, {menu.left, menu.top, menu.right, menu.bottom});
  EXPECT_LT(text.right, menu.right - 2) << "an entry runs to the menu's edge";
  XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Escape), False, CurrentTime);
  XFlush(x_);
}

// After "Remove all wrappers" answered No, the program started again shows every row
// black (valid, Wrap "No"): what is on disk. The picture of its table, written beside
// this program, shows every column title whole ("CanMono" among them).
TEST_F(ConfigWindowX11, AfterRemovingAllWrappersARestartShowsWrapNoAndWholeTitles) {
  OverrideProgramFolder(programs_);
  const struct {
    const char* name;
    int category;
    int midi;
  } plugins[] = {{"Bass Synth", 1, 1}, {"Delay", 0, 0}, {"Echo", 0, 1}};
  for (const auto& p : plugins) {
    CVstPluginInfo record;
    record.isValidPlugin = record.doWrapping = 1;
    record.originalName = record.friendlyName = p.name;
    record.vendorName = "Acme";
    record.pathOnDisk = "/plugins/" + std::string(p.name) + ".so";
    record.uniqueIdentifier = 4242;
    record.pluginCategory = record.isSynth = p.category;
    record.isMidiFx = p.midi;
    record.numInputs = record.numOutputs = 2;
    record.canMono = 1;
    record.Save();
    CVstWrapperPluginMaker maker(record);
  }
  {
    // In this process, headless: Tools > Remove all wrappers, No.
    RunOptions options;
    ConfigWindow w(options);
    win::prompts::ScriptAnswers({win::IDNO});
    w.ui->RemoveAllWrappers();
  }
  OverrideProgramFolder("");
  for (const auto& p : plugins) EXPECT_FALSE(fs::exists(CVstWrapperPluginMaker::WrapperPath(plugins_, p.name)));

  const win::POINT origin = WindowOrigin();
  TolvaneOnDisplay tolvane(programs_ + "/Tolvane", display_, {"-nosplash"});
  ASSERT_TRUE(tolvane.Started());
  // Shown once the Quit button's picture is on the screen and the table's last row has
  // its text.
  const std::uint32_t quitPixel = ConfigWindow::ArtPixel(4011);
  win::headless::Picture picture;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        picture = ScreenArea(x_, origin.x, origin.y, 888, 515);
        return !picture.pixels.empty() && picture.At(356, 490) == quitPixel && DarkShare(picture) < 0.2 &&
               DarkBounds(picture, {12, ConfigWindow::RowY(2) - 6, 148, ConfigWindow::RowY(2) + 7}).right > 12;
      },
      kDeadline))
      << "the table was not drawn";
  SaveForALook(picture, "tolvane_table_after_remove_all_no.png");
  // Every row's text is black: no row is drawn as wrapped (blue, green or teal).
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    int coloured = 0, black = 0;
    for (int y = ConfigWindow::RowY(row) - 6; y <= ConfigWindow::RowY(row) + 6; ++y)
      for (int x = 12; x < 860; ++x) {
        const std::uint32_t p = picture.At(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        black += r + g + b < 100;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 120;
      }
    EXPECT_GT(black, 0);
    EXPECT_EQ(coloured, 0);
  }
}

}  // namespace
