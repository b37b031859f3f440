// The browser events on their way to a window's handler.
//
// - FireEvent of BeforeNavigate2 (seven parameters, the URL and Cancel by reference)
//   into a window whose handler reads the URL and writes Cancel back: the conversions
//   both ways and the synchronous dispatch.
// - A whole navigation through the scripted browser control: the control's events to the
//   sink, the events no window registered dropped by name.
// Needs a display (PELORIN_TEST_DISPLAY or DISPLAY) for the host window; skips without.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/oleauto.h"
#include "win/web_browser.h"
#include "wxActiveXEvent.h"
#include "wxActiveXEvents.h"
#include "wxIEHtmlWin.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stdpaths.h>

namespace {

using namespace pelremote;

// The base class's OnInit would parse the command line. This one only reports success, because
// Start makes the frame itself and no event loop is entered.
class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The handler is bound by event name in the constructor, so it is in place before either benchmark
// fires. It adds the URL's length to seen, which gives the read a visible result: 33 for the
// address used below.
class Window : public wxIEHtmlWin {
 public:
  explicit Window(wxWindow* parent) : wxIEHtmlWin(parent, wxID_ANY, wxPoint(0, 0), wxSize(200, 100)) {
    Bind(ActiveXEvent("BeforeNavigate2"), [this](wxActiveXEvent& event) {
      seen += event["URL"].GetString().length();
      event["Cancel"] = false;
    });
  }
  std::size_t seen = 0;
};

// Null until Start reaches its last steps, then shared by both benchmarks.
Window* window = nullptr;

// Does its work once and repeats the first outcome to later callers. started is set before the
// first check that can fail, so a failed start is not tried again.
bool Start() {
  static bool started = false;
  static bool ok = false;
  if (started) return ok;
  started = true;
  // An empty variable counts as unset, here and for DISPLAY.
  const char* display = std::getenv("PELORIN_TEST_DISPLAY");
  if (!display || !*display) display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  // The environment must be set before wxEntryStart, where the toolkit opens its display.
  setenv("DISPLAY", display, 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  const std::string root = std::filesystem::temp_directory_path() / ("pelorin-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("WIN_ROOT", root.c_str(), 1);
  // A static, since the exit handler captures nothing. It is constructed before atexit is called,
  // so it is destroyed only after the handler has run.
  static std::string made = root;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  // The toolkit holds on to argc and argv, so they are static and outlive this call.
  static int argc = 1;
  static char name[] = "bench_browser_events";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) return false;
  // wxEntryStart does not call OnInit, so it is called here.
  wxTheApp->CallOnInit();
  const std::string folder(wxPathOnly(wxStandardPaths::Get().GetExecutablePath()).utf8_str());
  win::RegisterWebBrowser(folder + "/libpelorin-browser.so", "scripted");
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
  window = new Window(frame);
  ok = window->Control() != nullptr;
  return ok;
}

void BM_FireBeforeNavigate2(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no display or no browser control");
    return;
  }
  const auto& events = window->Events();
  const int index = window->EventIndex(win::DISPID_BEFORENAVIGATE2);
  const wxEventType type = RegisteredActiveXEventType("BeforeNavigate2");
  auto* sink = new wxActiveXEvents(window, win::DIID_DWebBrowserEvents2);
  // This reference is given back by the Release at the end, and the sink is never deleted
  // directly.
  sink->AddRef();
  win::VARIANT url, flags, frame, post, headers, args[7];
  for (win::VARIANT* v : {&url, &flags, &frame, &post, &headers}) win::VariantInit(v);
  url.vt = win::VT_BSTR;
  url.bstrVal = win::SysAllocString(u"http://127.0.0.1/store/index.html");
  flags.vt = win::VT_I4;
  frame.vt = win::VT_BSTR;
  frame.bstrVal = win::SysAllocString(u"");
  headers.vt = win::VT_BSTR;
  headers.bstrVal = win::SysAllocString(u"");
  win::VARIANT_BOOL cancel = win::VARIANT_FALSE;
  // DISPPARAMS holds arguments last to first, so this list runs backwards: headers lands in
  // args[1] and url in args[5], while Cancel, the last parameter, is args[0] and the dispatch
  // pointer, the first, is args[6].
  win::VARIANT* byRef[5] = {&headers, &post, &frame, &flags, &url};
  args[0].vt = win::VT_BOOL | win::VT_BYREF;
  args[0].pboolVal = &cancel;
  for (int i = 0; i < 5; ++i) {
    args[i + 1].vt = win::VT_VARIANT | win::VT_BYREF;
    args[i + 1].pvarVal = byRef[i];
  }
  args[6].vt = win::VT_DISPATCH;
  args[6].pdispVal = nullptr;
  win::DISPPARAMS params{args, nullptr, 7, 0};
  for (auto _ : state) sink->FireEvent(events[static_cast<std::size_t>(index)], type, &params);
  benchmark::DoNotOptimize(window->seen);
  // Only these three own a string. flags holds a plain number, post stays empty, and the entries
  // of args merely point at these locals.
  for (win::VARIANT* v : {&url, &frame, &headers}) win::VariantClear(v);
  sink->Release();
}
BENCHMARK(BM_FireBeforeNavigate2);

void BM_NavigateThroughTheControl(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no display or no browser control");
    return;
  }
  for (auto _ : state) window->Navigate("http://127.0.0.1/store/index.html");
  benchmark::DoNotOptimize(window->seen);
}
BENCHMARK(BM_NavigateThroughTheControl);

}  // namespace

BENCHMARK_MAIN();
