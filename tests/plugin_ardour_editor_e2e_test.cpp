// Both plug-in modules' editors in a real Linux VST host: Debian's Ardour GUI on the test
// display opens the editor from its session, and everything is judged through the X
// server alone: the editor's pictures are shown soon after it opens (again in a second
// Ardour), the windows keep their sizes while idle, and a click on the audio switch
// changes the switch's picture and turns the plug-in's Audio parameter off.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ArdourHome.h"
#include "ArdourProcess.h"
#include "ArdourSessionChunk.h"
#include "ViewPictures.h"
#include "test_support.h"

namespace ardour_editor {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kEditorWidth = 750;
constexpr int kEditorHeight = 534;
// Ardour starting, loading a session and restoring a window.
constexpr milliseconds kStartLimit = ardourtest::ArdourHome::kStartLimit;
// The editor's pictures and the switch's change are asked within 1 s; the deadline allows
// a loaded machine and the sanitizer build five times that, and the time taken is reported.
constexpr milliseconds kShowLimit{5000};
// The audio switch's stacked pictures.
constexpr int kAudioOn = 0;
constexpr int kAudioOff = 1;
// How long a quick click is held, in ms: shorter than Ardour's editor idle period, so that
// its press and release reach the editor in one batch, as a person's quick click does.
constexpr unsigned long kClickHold = 20;
// How long the windows are watched for a change of size while nothing happens.
constexpr milliseconds kIdleWatch{10000};

// Errors of requests on windows another client may destroy at any time are expected.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// What the X server shows of a window's top-left w x h: an empty picture when the
// server cannot give it (the window unmapped or partly off the screen).
quorvintest::Pixels Grab(Display* display, Window window, int width, int height) {
  quorvintest::Pixels screen;
  XImage* image =
      XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return screen;
  screen.width = width;
  screen.height = height;
  screen.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      screen.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return screen;
}

// The share, in percent, of the editor that shows its background picture (the views
// cover the rest).
int BackgroundShare(const quorvintest::Pixels& screen, const quorvintest::Pixels& background) {
  if (screen.pixels.size() != background.pixels.size() || screen.pixels.empty()) return 0;
  long equal = 0;
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) equal += screen.pixels[i] == background.pixels[i];
  return static_cast<int>(equal * 100 / static_cast<long>(screen.pixels.size()));
}

// What the screen shows in a rectangle of the root window, cut to the screen.
std::vector<std::uint32_t> ScreenArea(Display* display, int x, int y, int width, int height) {
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  const int screenHeight = DisplayHeight(display, DefaultScreen(display));
  x = std::max(x, 0);
  y = std::max(y, 0);
  width = std::min(width, screenWidth - x);
  height = std::min(height, screenHeight - y);
  if (width <= 0 || height <= 0) return {};
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  std::vector<std::uint32_t> pixels;
  if (!image) return pixels;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
  XDestroyImage(image);
  return pixels;
}

bool Uniform(const quorvintest::Pixels& screen) {
  return !screen.pixels.empty() && std::all_of(screen.pixels.begin(), screen.pixels.end(),
                                               [&](std::uint32_t p) { return p == screen.pixels[0]; });
}

std::string WindowName(Display* display, Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) && name) text = name;
  if (name) XFree(name);
  return text;
}

std::vector<Window> Children(Display* display, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> list;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) list.assign(children, children + count);
  if (children) XFree(children);
  return list;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  bool operator==(const Geometry& o) const { return width == o.width && height == o.height; }
};

Geometry GeometryOf(Display* display, Window window) {
  Geometry g;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a)) return g;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &g.x, &g.y, &child);
  g.width = a.width;
  g.height = a.height;
  g.viewable = a.map_state == IsViewable;
  return g;
}

// Ardour's windows of the plug-in, as the X server shows them: its window titled after the
// processor, the socket under its toolbar, the window it handed to the plug-in, and the
// plug-in's own window inside that.
struct EditorWindows {
  Window main = 0, top = 0, socket = 0, host = 0, plugin = 0;
};

EditorWindows FindEditor(Display* display, const std::string& title) {
  EditorWindows found;
  for (Window top : Children(display, DefaultRootWindow(display))) {
    const std::string name = WindowName(display, top);
    if (name.rfind(title, 0) == 0) found.top = top;
    if (name.size() > 9 && name.compare(name.size() - 9, 9, " - Ardour") == 0) found.main = top;
  }
  if (!found.top) return found;
  for (Window socket : Children(display, found.top))
    for (Window host : Children(display, socket))
      for (Window plugin : Children(display, host)) {
        found.socket = socket;
        found.host = host;
        found.plugin = plugin;
      }
  return found;
}

struct ArdourCase {
  const char* module;
  const char* name;
  bool midiTrack;
  const char* build;  // the folder of the build's own background
};

void PrintTo(const ArdourCase& c, std::ostream* out) { *out << c.module; }

const char* const kSessionScript = R"lua(
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend)
local s = create_session(os.getenv("SESSION_FOLDER"), "editor", 48000)
assert(s)
local list
if os.getenv("MIDI_TRACK") == "1" then
  list = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    true, ARDOUR.PluginInfo(), nil, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true,
    false)
else
  list = s:new_audio_track(2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
end
local track
for t in list:iter() do track = t end
local plugin = ARDOUR.LuaAPI.new_plugin(s, os.getenv("PLUGIN_NAME"), ARDOUR.PluginType.LXVST, "")
assert(not plugin:isnil(), "the plug-in is not in Ardour's index")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0)
s:save_state("", false, false, false, false, false)
close_session()
print("SESSION SAVED")
)lua";

class ArdourEditor : public testing::TestWithParam<ArdourCase> {
 protected:
  void SetUp() override {
    if (!ardourtest::ArdourHome::Installed())
      GTEST_FAIL() << "Debian's ardour package is not installed (scripts/setup installs it)";
    const char* displayName = std::getenv("PELORIN_TEST_DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no test display: PELORIN_TEST_DISPLAY is not set";
    displayName_ = displayName;
    // The turn lasts as long as the process: a second case of the same process has it.
    static bool turnTaken = false;
    std::string why;
    if (!turnTaken) {
      ASSERT_TRUE(testsupport::TakeDisplayTurn(displayName_, &why)) << why;
    }
    turnTaken = true;
    display_ = XOpenDisplay(displayName_.c_str());
    ASSERT_NE(display_, nullptr) << "the test display " << displayName_ << " cannot be opened";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor)) << "no XTest on the test display";
    previousHandler_ = XSetErrorHandler(IgnoreXError);

    root_ = testsupport::WinRoot() + "/ardour";
    session_ = root_ + "/session/editor.ardour";
    log_ = root_ + "/ardour.log";
    ardourHome_ = std::make_unique<ardourtest::ArdourHome>(root_);
  }

  void TearDown() override {
    ardour_.Stop();
    if (display_) {
      XSetErrorHandler(previousHandler_);
      XCloseDisplay(display_);
    }
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  std::vector<std::string> Environment() const { return ardourHome_->Environment(displayName_); }

  // A home as a person's first Ardour would have it, the module scanned, and a session with
  // one track that holds the plug-in and has its editor window open.
  void MakeSession() {
    const ArdourCase& c = GetParam();
    const std::string engine = R"xml(  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
)xml";
    ASSERT_TRUE(ardourHome_->Configure({{"try-autostart-engine", "1"}}, engine));
    ASSERT_TRUE(testsupport::WriteFile(ardourHome_->Home() + "/.config/ardour7/.a7", ""));
    std::string why;
    ASSERT_TRUE(ardourHome_->InstallAndScan(c.module, Environment(), &why)) << why;

    ASSERT_TRUE(testsupport::WriteFile(root_ + "/session.lua", kSessionScript));
    std::vector<std::string> environment = Environment();
    environment.push_back("SESSION_FOLDER=" + root_ + "/session");
    environment.push_back(std::string("PLUGIN_NAME=") + c.name);
    environment.push_back(std::string("MIDI_TRACK=") + (c.midiTrack ? "1" : "0"));
    const std::string made =
        ardourHome_->RunUntil({ardourtest::ArdourHome::kLua, root_ + "/session.lua"}, environment, "SESSION SAVED");
    ASSERT_NE(made.find("SESSION SAVED"), std::string::npos) << made;

    // The plug-in's window is recorded open, as Ardour records a window open at saving:
    // "P-<route>-<processor>".
    std::string xml = testsupport::ReadFile(session_);
    const std::size_t processor = xml.find(std::string("name=\"") + c.name + "\"");
    ASSERT_NE(processor, std::string::npos) << xml;
    const std::size_t processorId = xml.rfind("<Processor id=\"", processor);
    const std::size_t route = xml.rfind("<Route ", processor);
    const std::size_t routeId = xml.find(" id=\"", route);
    ASSERT_TRUE(processorId != std::string::npos && route != std::string::npos && routeId != std::string::npos);
    auto quoted = [&](std::size_t at) {
      const std::size_t start = xml.find('"', at) + 1;
      return xml.substr(start, xml.find('"', start) - start);
    };
    const std::string window =
        "<Window name=\"P-" + quoted(routeId) + "-" + quoted(processorId) +
        "\" visible=\"1\" x-off=\"-1\" y-off=\"-1\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/>";
    // 127.0.96.1 on routing 5: without a unit the audio switch takes no clicks.
    ASSERT_TRUE(ardourtest::ChooseManualUnit(xml, 0x7F006001, 5)) << "no program bank in the session";
    ASSERT_EQ(xml.find("<Extra>"), std::string::npos);
    const std::size_t end = xml.rfind("</Session>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(end, "  <Extra>\n    <UI>\n      " + window + "\n    </UI>\n  </Extra>\n");
    ASSERT_TRUE(testsupport::WriteFile(session_, xml));
    sessionXml_ = xml;
  }

  // Starts Ardour's GUI on the session and waits until the plug-in's window is viewable.
  void StartArdour() {
    ASSERT_TRUE(testsupport::WriteFile(session_, sessionXml_));
    ASSERT_TRUE(ardour_.Start({ardourtest::ArdourHome::kLauncher, "-n", "-a", session_}, Environment(), log_, root_));
    const std::string title = std::string("Track: ") + GetParam().name + " (by ";
    const bool shown = testsupport::WaitUntil(
        [&] {
          windows_ = FindEditor(display_, title);
          return !ardour_.Running() ||
                 (windows_.plugin && windows_.main && GeometryOf(display_, windows_.plugin).viewable);
        },
        kStartLimit, milliseconds(20));
    opened_ = Clock::now();
    ASSERT_TRUE(ardour_.Running()) << "Ardour ended:\n" << testsupport::ReadFile(log_);
    ASSERT_TRUE(shown) << "Ardour showed no window of the plug-in's editor";
  }

  // The editor shows its pictures (the launch button and the audio switch); the time from
  // the plug-in's window being viewable.
  void ExpectPicturesShown(const char* which) {
    EXPECT_EQ(GeometryOf(display_, windows_.plugin).width, kEditorWidth) << which;
    int launch = -1;
    int background = 0;
    quorvintest::Pixels screen;
    const bool shown = testsupport::WaitUntil(
        [&] {
          screen = Grab(display_, windows_.plugin, kEditorWidth, kEditorHeight);
          launch = quorvintest::ImageShown(screen, 17, 94, launchButton_, 20, 192, 20);
          switchImage_ = AudioSwitch(screen);
          background = BackgroundShare(screen, background_);
          return launch >= 0 && switchImage_ >= 0 && background >= 40;
        },
        kShowLimit, milliseconds(10));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - opened_).count();
    RecordProperty(std::string(which) + "_pictures_ms", static_cast<int>(took));
    std::printf("%s: the editor's pictures %s after %lld ms\n", which, shown ? "shown" : "NOT shown",
                static_cast<long long>(took));
    EXPECT_TRUE(shown) << which << ": the editor's pictures are not shown " << kShowLimit.count()
                       << " ms after its window became viewable (launch button image " << launch
                       << ", audio switch image " << switchImage_ << ", " << background
                       << "% of the editor as its background; the editor uniformly one colour: " << Uniform(screen)
                       << ")";
  }

  int AudioSwitch(const quorvintest::Pixels& screen) const {
    return quorvintest::ImageShown(screen, 425, 477, audioSwitch_, 30, 121, 30);
  }

  // The Audio parameter as Ardour saves it, after Ctrl+S on its main window.
  std::string SavedAudioParameter() {
    const auto before = std::filesystem::last_write_time(session_);
    const Geometry top = GeometryOf(display_, windows_.top);
    const Geometry main = GeometryOf(display_, windows_.main);
    // A point of the main window's lower part that the plug-in's window does not cover.
    int x = main.x + 5, y = main.y + main.height - 5;
    if (x >= top.x && x < top.x + top.width && y >= top.y && y < top.y + top.height) x = top.x + top.width + 5;
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSetInputFocus(display_, windows_.main, RevertToPointerRoot, CurrentTime);
    const KeyCode control = XKeysymToKeycode(display_, XStringToKeysym("Control_L"));
    const KeyCode s = XKeysymToKeycode(display_, XStringToKeysym("s"));
    XTestFakeKeyEvent(display_, control, True, CurrentTime);
    XTestFakeKeyEvent(display_, s, True, CurrentTime);
    XTestFakeKeyEvent(display_, s, False, CurrentTime);
    XTestFakeKeyEvent(display_, control, False, CurrentTime);
    XSync(display_, False);
    std::string value;
    testsupport::WaitUntil(
        [&] {
          std::error_code ec;
          if (std::filesystem::last_write_time(session_, ec) == before || ec) return false;
          const std::string xml = testsupport::ReadFile(session_);
          if (xml.find("</Session>") == std::string::npos) return false;
          const std::size_t processor = xml.find(std::string("name=\"") + GetParam().name + "\"");
          const std::size_t control = xml.find("parameter=\"2\"", processor);
          if (processor == std::string::npos || control == std::string::npos) return false;
          const std::size_t at = xml.rfind(" value=\"", control);
          value = xml.substr(at + 8, xml.find('"', at + 8) - at - 8);
          return true;
        },
        kStartLimit, milliseconds(50));
    return value;
  }

  std::string displayName_;
  Display* display_ = nullptr;
  XErrorHandler previousHandler_ = nullptr;
  std::string root_, session_, log_, sessionXml_;
  std::unique_ptr<ardourtest::ArdourHome> ardourHome_;
  ardourtest::ArdourProcess ardour_;
  EditorWindows windows_;
  Clock::time_point opened_;
  int switchImage_ = -1;
  // The launch button (two images 20 high), the audio switch (three images 30 high:
  // on, off, no unit) and the build's own background.
  const quorvintest::Pixels launchButton_ = quorvintest::ViewPicture(10033);
  const quorvintest::Pixels audioSwitch_ = quorvintest::ViewPicture(10006);
  const quorvintest::Pixels background_ = quorvintest::ViewPicture(10001, GetParam().build);
};

TEST_P(ArdourEditor, ShowsItsPicturesKeepsItsSizeAndShowsAClick) {
  ASSERT_EQ(launchButton_.height, 2 * 20);
  ASSERT_EQ(audioSwitch_.height, 3 * 30);
  ASSERT_EQ(background_.width, kEditorWidth);
  ASSERT_EQ(background_.height, kEditorHeight);
  MakeSession();
  if (HasFatalFailure()) return;
  StartArdour();
  if (HasFatalFailure()) return;
  ExpectPicturesShown("first open");

  // Nothing happens for a while: the plug-in's window and Ardour's around it keep their sizes.
  XSelectInput(display_, windows_.plugin, StructureNotifyMask);
  XSelectInput(display_, windows_.host, StructureNotifyMask);
  XSelectInput(display_, windows_.top, StructureNotifyMask);
  const Geometry plugin = GeometryOf(display_, windows_.plugin), top = GeometryOf(display_, windows_.top);
  int changes = 0;
  Geometry lastPlugin = plugin, lastTop = top;
  const auto watchEnd = Clock::now() + kIdleWatch;
  while (Clock::now() < watchEnd) {
    testsupport::WaitUntil([&] { return XPending(display_) > 0; },
                           std::chrono::duration_cast<milliseconds>(watchEnd - Clock::now()), milliseconds(20));
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type == ConfigureNotify && !e.xany.send_event) ++changes;
    }
    lastPlugin = GeometryOf(display_, windows_.plugin);
    lastTop = GeometryOf(display_, windows_.top);
  }
  XSelectInput(display_, windows_.plugin, NoEventMask);
  XSelectInput(display_, windows_.host, NoEventMask);
  XSelectInput(display_, windows_.top, NoEventMask);
  EXPECT_EQ(plugin.width, kEditorWidth);
  EXPECT_EQ(plugin.height, kEditorHeight);
  EXPECT_TRUE(lastPlugin == plugin && lastTop == top)
      << "over " << kIdleWatch.count() << " ms of idle the plug-in's window went from " << plugin.width << "x"
      << plugin.height << " to " << lastPlugin.width << "x" << lastPlugin.height << " and Ardour's from " << top.width
      << "x" << top.height << " to " << lastTop.width << "x" << lastTop.height << " (" << changes << " configurations)";

  // A click on the audio switch: its picture changes and the plug-in's Audio turns off.
  const int before = switchImage_;
  EXPECT_EQ(before, kAudioOn) << "the audio switch does not show \"Audio on\" before the click";
  const Geometry now = GeometryOf(display_, windows_.plugin);
  XTestFakeMotionEvent(display_, -1, now.x + 477, now.y + 489, CurrentTime);
  // Held briefly; the server lets it go after that time.
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, kClickHold);
  XSync(display_, False);
  const auto clicked = Clock::now();
  int after = before;
  const bool changed = testsupport::WaitUntil(
      [&] {
        after = AudioSwitch(Grab(display_, windows_.plugin, kEditorWidth, kEditorHeight));
        return after == kAudioOff;
      },
      kShowLimit, milliseconds(10));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - clicked).count();
  RecordProperty("click_repaint_ms_after_release", static_cast<int>(took));
  std::printf("click: the audio switch's image %s after %lld ms (image %d -> %d)\n",
              changed ? "changed" : "did NOT change", static_cast<long long>(took), before, after);
  EXPECT_TRUE(changed) << "the audio switch does not show \"Audio off\" (image " << kAudioOff << ") "
                       << kShowLimit.count() << " ms after the click: it shows image " << after
                       << " (0 on, 1 off, 2 no unit, -1 none of them)";
  EXPECT_EQ(SavedAudioParameter(), "0") << "the plug-in's Audio parameter, as Ardour saves it";

  // A pick from the Latency menu: the menu opens over Ardour's windows (below its box, or
  // above it near the screen's edge), stays open while Ardour idles the editor, and the
  // entry next to the box (another latency than the one shown) takes.
  const Geometry editor = GeometryOf(display_, windows_.plugin);
  const int boxX = editor.x + 20, boxY = editor.y + 425, boxWidth = 185, boxHeight = 16;
  constexpr int kBand = 150;
  const auto box = [&] { return ScreenArea(display_, boxX, boxY, boxWidth, boxHeight); };
  const auto below = [&] { return ScreenArea(display_, boxX, boxY + boxHeight + 4, boxWidth, kBand); };
  const auto above = [&] { return ScreenArea(display_, boxX, boxY - 4 - kBand, boxWidth, kBand); };
  const auto boxBefore = box(), belowBefore = below(), aboveBefore = above();
  XTestFakeMotionEvent(display_, -1, boxX + boxWidth / 2, boxY + boxHeight / 2, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, kClickHold);
  XSync(display_, False);
  bool opensBelow = false;
  const bool opened = testsupport::WaitUntil(
      [&] {
        opensBelow = below() != belowBefore;
        return opensBelow || above() != aboveBefore;
      },
      kShowLimit, milliseconds(10));
  ASSERT_TRUE(opened) << "no menu showed within " << kShowLimit.count() << " ms of a click on the Latency box";
  // Open for a while, as a person reads it: Ardour goes on idling the editor meanwhile.
  const auto held = Clock::now() + milliseconds(1500);
  testsupport::WaitUntil([&] { return Clock::now() >= held; }, milliseconds(3000), milliseconds(50));
  const int pickY = opensBelow ? boxY + boxHeight + 14 : boxY - 14;
  XTestFakeMotionEvent(display_, -1, boxX + boxWidth / 2, pickY, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, kClickHold);
  XSync(display_, False);
  const bool picked = testsupport::WaitUntil(
      [&] { return box() != boxBefore && (opensBelow ? below() == belowBefore : above() == aboveBefore); }, kShowLimit,
      milliseconds(10));
  EXPECT_TRUE(picked) << "the menu " << (opensBelow ? "below" : "above")
                      << " the Latency box did not close with the box showing another entry";
  ardour_.Stop();

  // A second Ardour opens the editor again from the same session.
  StartArdour();
  if (HasFatalFailure()) return;
  ExpectPicturesShown("second open");
}

INSTANTIATE_TEST_SUITE_P(Modules, ArdourEditor,
                         testing::Values(ArdourCase{"QuorvinFX.so", "Quorvin FX", false, "fx"},
                                         ArdourCase{"QuorvinInstrument.so", "Quorvin Instrument", true, "instrument"}));

}  // namespace
}  // namespace ardour_editor
