#pragma once
// The configuration program's main window opened in the test process under the headless
// driver, as the program opens it, with helpers to click, type and read it back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CVstWrapperUI.h"
#include "CommandLine.h"
#include "CtrlLibrary.h"
#include "CtrlListBox.h"
#include "FoundationLibrary.h"
#include "ArtworkMarker.h"
#include "PelorinVersion.h"
#include "VApplication.h"
#include "VImage.h"
#include "win/driver.h"
#include "win/input.h"
#include "win/message.h"
#include "win/module.h"
#include "win/testing/headless.h"
#include "win/window.h"

namespace configtest {

class ConfigWindow {
 public:
  // The frame's own window styles.
  static constexpr win::DWORD kStyle = win::WS_SYSMENU | win::WS_MINIMIZEBOX;

  using Maker = std::function<CVstWrapperUI*(const VFoundation::SRect&, const char*, RunOptions&)>;

  // `make` builds the window (a test's own kind), by default the program's. Under the
  // headless driver scripted time and input start afresh.
  explicit ConfigWindow(RunOptions& options, const Maker& make = nullptr) {
    if (win::CurrentWindowDriver() == win::WindowDriver::Headless) win::headless::Reset();
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    }
    VFoundation::InitializeLibrary();
    VApplication::InitializeLibrary();
    VCtrl::InitializeLibrary();
    VFoundation::VImage::SetResourceInstance(win::GetModuleHandle(nullptr));
    win::SetLayerNonClientArea(win::FALSE);
    const VFoundation::SRect rect{{0, 0}, {CVstWrapperUI::kClientWidth, CVstWrapperUI::kClientHeight}};
    const std::string title = std::string("Rendaro Adapter ") + pelorin::kVersion;
    ui = make ? make(rect, title.c_str(), options) : new CVstWrapperUI(rect, title.c_str(), options);
    // What the frame's run does before its loop.
    EXPECT_TRUE(ui->Open(true, kStyle, 0));
    VApplication::SetMainWindow(ui->GetMainWindow());
    ui->BuildContent();
    ui->InvalidateRoot();
    Settle();
  }
  ~ConfigWindow() {
    if (ui) ui->Release();
  }
  ConfigWindow(const ConfigWindow&) = delete;
  ConfigWindow& operator=(const ConfigWindow&) = delete;

  win::POINT Screen(int x, int y) const {
    win::POINT p{x, y};
    win::ClientToScreen(ui->GetRootWindow(), &p);
    return p;
  }
  static void Settle() { ASSERT_TRUE(win::headless::RunUntilIdle(600000)); }
  void Click(int x, int y) const {
    const win::POINT p = Screen(x, y);
    win::headless::Click(p.x, p.y);
    Settle();
  }
  // A click later than a double-click time after the last one.
  void SingleClick(int x, int y) const {
    const win::POINT p = Screen(x, y);
    win::headless::MoveTo(p.x, p.y, win::GetDoubleClickTime() + 1);
    win::headless::Click(p.x, p.y);
    Settle();
  }
  void Key(int vk, const char* text = "") const {
    win::headless::Key(vk, text);
    Settle();
  }
  void Type(const char* text) const {
    win::headless::Type(text);
    Settle();
  }
  // The middle of a button.
  static win::POINT ButtonPoint(int id) {
    switch (id) {
      case CVstWrapperUI::kDetectButton:
        return {9 + 166, 25 + 10};
      case CVstWrapperUI::kAddPathButton:
        return {398 + 9, 61 + 6};
      case CVstWrapperUI::kRemovePathButton:
        return {419 + 9, 61 + 6};
      case CVstWrapperUI::kToolsButton:
        return {778 + 45, 25 + 10};
      default:
        return {355 + 69, 489 + 9};
    }
  }
  void ClickButton(int id) const {
    const win::POINT p = ButtonPoint(id);
    SingleClick(p.x, p.y);
  }
  // The table's rows start below its 15-pixel header; x of a column's middle.
  static int RowY(int visibleRow) { return 283 + 15 + visibleRow * 15 + 7; }
  static int ColumnX(int columnId) {
    // Shown order and widths: name 140, wrap 40, midi 40, type 70, vendor 130, version 0,
    // ins 35, outs 35, canmono 60, file 305.
    const int order[] = {1000, 1001, 1002, 1003, 1005, 1006, 1008, 1009, 1010, 1007};
    const int widths[] = {140, 40, 40, 70, 130, 0, 35, 35, 60, 305};
    int x = 10;
    for (int i = 0; i < 10; ++i) {
      if (order[i] == columnId) return x + widths[i] / 2;
      x += widths[i];
    }
    return -1;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    VCtrl::CtrlListBox* list = ui->GetMessageList();
    for (int i = 0; i < list->GetLineCount(); ++i) lines.push_back(list->GetLineText(i));
    return lines;
  }
  bool HasMessage(const std::string& line) const {
    for (const std::string& l : Messages())
      if (l == line) return true;
    return false;
  }
  win::headless::Picture Picture() const {
    Settle();
    return win::headless::Snapshot(ui->GetMainWindow());
  }
  // A picture's marker colour as the window shows it: premultiplied at full alpha.
  static std::uint32_t ArtPixel(unsigned id) {
    const ArtworkColour c = ArtworkMarkerColour(id);
    auto shown = [](unsigned v) { return (v * 255u) >> 8; };
    return (shown(c.red) << 16) | (shown(c.green) << 8) | shown(c.blue);
  }
  // 0x00RRGGBB of a window pixel.
  std::uint32_t Pixel(int x, int y) const {
    const win::COLORREF ref = win::headless::PixelAt(ui->GetMainWindow(), x, y);
    return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
  }

  CVstWrapperUI* ui = nullptr;
};

}  // namespace configtest
