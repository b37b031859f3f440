// The adapter's one channel to the user.
#include <gtest/gtest.h>

#include "ShowAlert.h"
#include "win/prompt.h"
#include "win/testing/prompts.h"
#include "win/window.h"

TEST(ShowAlert, SystemModalBoxOwnedByTheForegroundWindow) {
  win::HWND host = win::CreateWindowEx(0, "STATIC", "Host", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                       nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  // ShowAlert takes no owner, so the test puts its own window in the foreground. The check that
  // follows keeps a failed activation from looking like a wrong owner later.
  win::SetForegroundWindow(host);
  ASSERT_EQ(win::GetForegroundWindow(), host);
  ShowAlert("Couldn't determine 4CC ID!");
  std::vector<win::prompts::Shown> shown = win::prompts::History();
  // Stops the test unless exactly one box was recorded, because shown[0] is read below.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, host);
  EXPECT_EQ(shown[0].caption, "Alert");
  EXPECT_EQ(shown[0].text, "Couldn't determine 4CC ID!");
  EXPECT_EQ(shown[0].type, win::MB_OK | win::MB_SYSTEMMODAL);
  win::DestroyWindow(host);
}
