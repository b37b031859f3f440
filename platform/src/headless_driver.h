/*
 * Joins two sides in one object: the overrides that the window layer calls, and plain methods that
 * the test interface reaches through ActiveHeadless. What the second side stores, such as input, a
 * chooser or a screen size, is what the first side later reports or acts on. The fields they share
 * are guarded by mutex_.
 */
#pragma once
// The headless driver: a virtual screen, the scripted input timeline and the menu chooser.
#include <map>
#include <mutex>
#include <vector>

#include "window_driver.h"
#include "win/testing/headless.h"

namespace win::detail {

class HeadlessDriver final : public WindowDriverBase {
 public:
  WindowDriver Kind() const override { return WindowDriver::Headless; }
  void Poll(DWORD thread) override;
  std::optional<std::uint64_t> NextEventTime(DWORD thread) override;
  bool AsyncKeyDown(int vk) override;
  POINT PointerNow() override;
  void MovePointer(POINT screen) override;
  void ShowCursorShape(unsigned, bool) override {}
  std::optional<UINT> TrackMenu(const MenuRequest& request) override;
  bool OpenMenu(const MenuRequest& request) override;
  bool EndOpenMenu() override;
  int ScreenWidth() override;
  int ScreenHeight() override;

  void Schedule(std::uint64_t tick, headless::InputEvent event);
  void Queue(headless::InputEvent event, DWORD delayMs);
  bool Pending();
  void Clear();
  void Reset();
  void SetScreen(int width, int height);
  void SetChooser(headless::MenuChooser chooser);
  std::vector<headless::MenuShown> History();
  void HoldMenus(bool hold);
  std::optional<headless::MenuShown> HeldMenu();
  bool AnswerHeldMenu(std::optional<UINT> id);
  long Trips();

 private:
  void ApplyDue();
  void CheckWatchdog();

  // Recursive because Queue calls Schedule, and Reset calls Clear, with the lock already held.
  std::recursive_mutex mutex_;
  // Keyed by due tick; events with the same tick keep the order in which they were added.
  std::multimap<std::uint64_t, headless::InputEvent> script_;
  // Highest tick scheduled since the last Clear.
  std::uint64_t lastScheduled_ = 0;
  // Clock time of the last applied event, watchdog trip or Reset.
  std::uint64_t lastApplied_ = 0;
  int width_ = 1280;
  int height_ = 1024;
  headless::MenuChooser chooser_;
  // Menus of OpenMenu wait for AnswerHeldMenu instead of the chooser.
  bool holdMenus_ = false;
  // At most one menu is held at a time.
  std::optional<MenuRequest> open_;
  std::vector<headless::MenuShown> history_;
  long trips_ = 0;
};

// Null when another driver runs.
HeadlessDriver* ActiveHeadless();
headless::MenuShown DescribeMenu(const MenuRequest& request);

}  // namespace win::detail
