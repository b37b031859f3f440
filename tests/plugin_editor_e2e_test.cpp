// Both plug-in modules' editors as a host opens them: inside the host's window on the
// headless driver, drawn from the pictures each module carries, taking clicks that
// reach the host's automation, and showing the host's own parameter changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "PluginHarness.h"
#include "ViewPictures.h"
#include "test_support.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/window.h"

namespace {

constexpr int kEditorWidth = 750;
constexpr int kEditorHeight = 534;

win::LRESULT HostWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

struct EditorCase {
  const char* name;
  std::string (*module)();
  const char* picture;
  const char* pictures;  // the build whose background the module carries
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.name; }

class PluginEditorE2E : public e2e::PluginHarness, public testing::WithParamInterface<EditorCase> {
 protected:
  void SetUp() override {
    win::headless::Reset();
    win::MSG m;
    win::PeekMessage(&m, nullptr, 0, 0, win::PM_NOREMOVE);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = HostWindowProc;
    wc.lpszClassName = "EditorHostWindow";
    ASSERT_NE(win::RegisterClass(&wc), 0);
    window = win::CreateWindowEx(0, "EditorHostWindow", "Host", win::WS_VISIBLE, 20, 20, kEditorWidth, kEditorHeight,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    e2e::PluginHarness::TearDown();
    if (win::IsWindow(window)) win::DestroyWindow(window);
    win::UnregisterClass("EditorHostWindow", nullptr);
  }

  void Click(int x, int y) {
    win::POINT p{x, y};
    win::ClientToScreen(window, &p);
    win::headless::Click(p.x, p.y, win::headless::Button::Left, 20);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }

  win::HWND window = nullptr;
};

TEST_P(PluginEditorE2E, OpensInTheHostWindowDrawsItsPicturesAndTakesClicks) {
  e2e::LoadedPlugin* plugin = Load({}, GetParam().module());
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->SetPreset(e2e::PresetImage::Manual(0x7F006001u, 5)), 120);
  vsthost::VstHost& host = *plugin->host;
  const long windowsBefore = win::headless::LiveWindows();

  ASSERT_TRUE(host.openEditor(window));
  EXPECT_EQ(host.editorRect().right - host.editorRect().left, kEditorWidth);
  EXPECT_EQ(host.editorRect().bottom - host.editorRect().top, kEditorHeight);
  host.idleEditor();
  ASSERT_TRUE(win::headless::RunUntilIdle());
  // The module's own pictures: its product's logo, the launch button, the audio switch on.
  const win::headless::Picture shown = win::headless::Snapshot(window);
  EXPECT_TRUE(
      quorvintest::ShowsBlock(shown, 17, 24, quorvintest::ViewPicture(10001, GetParam().pictures), 17, 24, 191, 46));
  EXPECT_TRUE(quorvintest::ShowsImage(shown, 17, 94, quorvintest::ViewPicture(10033), 0, 20, 192, 20));
  EXPECT_TRUE(quorvintest::ShowsImage(shown, 425, 477, quorvintest::ViewPicture(10006), 0, 30, 121, 30));
  EXPECT_TRUE(win::headless::WriteSnapshotPng(window, testsupport::BinDir() + "/" + GetParam().picture));

  // The audio switch: the plug-in turns audio off and the host hears of it.
  const auto switchShown = [&] {
    host.idleEditor();
    EXPECT_TRUE(win::headless::RunUntilIdle());
    return win::headless::Snapshot(window).At(425 + 60, 477 + 20);
  };
  const std::uint32_t on = switchShown();
  host.clearCalls();
  Click(427 + 50, 479 + 10);
  const std::uint32_t off = switchShown();
  EXPECT_NE(off, on);
  ASSERT_EQ(host.callsOf(audioMasterAutomate).size(), 1u);
  EXPECT_EQ(host.callsOf(audioMasterAutomate)[0].index, 2);
  EXPECT_EQ(host.callsOf(audioMasterAutomate)[0].opt, 0.0f);
  EXPECT_EQ(host.effect()->getParameter(host.effect(), 2), 0.0f);

  // The host turns it on again; the editor follows, and a second click turns it off.
  host.effect()->setParameter(host.effect(), 2, 1.0f);
  EXPECT_EQ(switchShown(), on);
  host.clearCalls();
  Click(427 + 50, 479 + 10);
  EXPECT_EQ(host.effect()->getParameter(host.effect(), 2), 0.0f);
  EXPECT_EQ(host.callsOf(audioMasterAutomate).size(), 1u);

  host.closeEditor();
  EXPECT_EQ(win::headless::LiveWindows(), windowsBefore);
}

INSTANTIATE_TEST_SUITE_P(Modules, PluginEditorE2E,
                         testing::Values(EditorCase{"effect", e2e::QuorvinModulePath, "quorvin_fx_host_editor.png",
                                                    "fx"},
                                         EditorCase{"instrument", e2e::InstrumentModulePath,
                                                    "quorvin_instrument_host_editor.png", "instrument"}));

}  // namespace
