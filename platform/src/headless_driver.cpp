/*
 * Plays scripted input into InputState and answers menus without a real screen. Events enter by
 * tick through Schedule or Queue and leave through ApplyDue, which runs when the driver is polled
 * or asked for a key or the pointer. A menu is recorded and given to the chooser, or parked in
 * open_ until AnswerHeldMenu. InputState::Apply, the message pump and the chooser run with mutex_
 * released.
 */
#include "headless_driver.h"

#include <cstdio>

#include "input_state.h"
#include "menu_render.h"
#include "shown_history.h"
#include "tick_clock.h"
#include "win/testing/headless.h"
#include "window_table.h"

namespace win::detail {

namespace {

constexpr std::uint64_t kWatchdogMs = 10000;

headless::MenuItemShown Describe(const MenuItem& item) {
  headless::MenuItemShown shown{item.flags, item.id, item.text, {}, item.itemData};
  if (item.submenu)
    for (const auto& sub : item.submenu->items) shown.submenu.push_back(Describe(sub));
  return shown;
}

}  // namespace

// Copies the whole menu tree, so the record in the history stays valid after the menu changes or
// goes away. request.menu must not be null.
headless::MenuShown DescribeMenu(const MenuRequest& request) {
  headless::MenuShown shown;
  shown.owner = request.owner;
  shown.at = request.at;
  shown.flags = request.flags;
  shown.minWidth = request.minWidth;
  for (const auto& item : request.menu->items) shown.items.push_back(Describe(item));
  return shown;
}

// With ticks 40, 50 and 60 in the script and the clock at 50, the first two are applied in that
// order and 60 stays. The clock is read anew for each event.
void HeadlessDriver::ApplyDue() {
  for (;;) {
    headless::InputEvent event;
    {
      std::lock_guard lock(mutex_);
      if (script_.empty()) return;
      auto first = script_.begin();
      std::uint64_t now = TickClock::Instance().Now();
      if (first->first > now) return;
      event = first->second;
      script_.erase(first);
      // The time of applying, not the event's own tick, so a late event still starts a full
      // watchdog period.
      lastApplied_ = now;
    }
    InputState::Instance().Apply(event);
  }
}

// Ends polling loops that wait for a button the script never releases. If the last event was
// applied at 500, it can trip from 10500 on, and only on the virtual clock with an empty script.
void HeadlessDriver::CheckWatchdog() {
  {
    std::lock_guard lock(mutex_);
    if (!script_.empty()) return;
    std::uint64_t now = TickClock::Instance().Now();
    if (!TickClock::Instance().IsVirtual() || now < lastApplied_ + kWatchdogMs) return;
    if (!InputState::Instance().AnyButtonDown()) return;
    ++trips_;
    // Starts a new period, so the next trip is at least 10 s away.
    lastApplied_ = now;
  }
  std::fprintf(stderr, "headless: a button was still held 10 s after the input script ended; releasing it\n");
  InputState::Instance().ReleaseAll();
}

void HeadlessDriver::Poll(DWORD) { ApplyDue(); }

// The time may already be past, since due events stay in the script until ApplyDue takes them.
std::optional<std::uint64_t> HeadlessDriver::NextEventTime(DWORD) {
  std::lock_guard lock(mutex_);
  if (script_.empty()) return std::nullopt;
  return script_.begin()->first;
}

bool HeadlessDriver::AsyncKeyDown(int vk) {
  // Due events go first, so a scripted release takes effect before the watchdog looks for held
  // buttons.
  ApplyDue();
  CheckWatchdog();
  return InputState::Instance().KeyDown(vk);
}

POINT HeadlessDriver::PointerNow() {
  ApplyDue();
  return InputState::Instance().Pointer();
}

// Acts at once and bypasses the script, leaving the times that Queue and the watchdog count from
// unchanged.
void HeadlessDriver::MovePointer(POINT screen) {
  headless::InputEvent e;
  e.type = headless::InputEvent::Type::Move;
  e.point = screen;
  InputState::Instance().Apply(e);
}

std::optional<UINT> HeadlessDriver::TrackMenu(const MenuRequest& request) {
  headless::MenuShown shown = DescribeMenu(request);
  headless::MenuChooser chooser;
  {
    std::lock_guard lock(mutex_);
    RecordShown(history_, shown);
    // Copied before the pump below, so a chooser set while messages run applies to the next menu.
    chooser = chooser_;
  }
  // Shown as a real menu would be: an owner measures and draws its items.
  for (const auto& item : shown.items)
    if (item.flags & MF_OWNERDRAW) {
      RenderMenu(shown.items, -1, request.owner);
      break;
    }
  // Whatever is due while the menu opens runs, as in the real menu loop.
  PumpMessages(0);
  if (!chooser) return std::nullopt;
  return chooser(shown);
}

bool HeadlessDriver::OpenMenu(const MenuRequest& request) {
  {
    std::lock_guard lock(mutex_);
    // Holds even after HoldMenus(false): a menu already held must be answered before another can
    // open.
    if (open_) return false;
    if (holdMenus_) {
      RecordShown(history_, DescribeMenu(request));
      open_ = request;
      return true;
    }
  }
  // Answered at once, as TrackMenu answers; the owner hears of it at its next pump.
  FinishOpenMenu(request, TrackMenu(request));
  return true;
}

bool HeadlessDriver::EndOpenMenu() { return AnswerHeldMenu(std::nullopt); }

void HeadlessDriver::HoldMenus(bool hold) {
  std::lock_guard lock(mutex_);
  holdMenus_ = hold;
}

std::optional<headless::MenuShown> HeadlessDriver::HeldMenu() {
  std::lock_guard lock(mutex_);
  if (!open_) return std::nullopt;
  return DescribeMenu(*open_);
}

bool HeadlessDriver::AnswerHeldMenu(std::optional<UINT> id) {
  std::optional<MenuRequest> request;
  {
    std::lock_guard lock(mutex_);
    // Taking the request out under the lock lets only one caller answer it; a second finds nothing
    // and gets false.
    request.swap(open_);
  }
  if (!request) return false;
  FinishOpenMenu(*request, id);
  return true;
}

int HeadlessDriver::ScreenWidth() {
  std::lock_guard lock(mutex_);
  return width_;
}

int HeadlessDriver::ScreenHeight() {
  std::lock_guard lock(mutex_);
  return height_;
}

void HeadlessDriver::Schedule(std::uint64_t tick, headless::InputEvent event) {
  std::lock_guard lock(mutex_);
  script_.emplace(tick, std::move(event));
  lastScheduled_ = std::max(lastScheduled_, tick);
}

void HeadlessDriver::Queue(headless::InputEvent event, DWORD delayMs) {
  std::lock_guard lock(mutex_);
  // With lastScheduled_ at 100, the clock at 40 and a delay of 5, the event falls at 105; with the
  // clock at 200 it falls at 205.
  std::uint64_t base = std::max(lastScheduled_, TickClock::Instance().Now());
  Schedule(base + delayMs, std::move(event));
}

bool HeadlessDriver::Pending() {
  std::lock_guard lock(mutex_);
  return !script_.empty();
}

void HeadlessDriver::Clear() {
  std::lock_guard lock(mutex_);
  script_.clear();
  // Lets the next Queue count from the clock instead of from an event that was dropped.
  lastScheduled_ = 0;
}

void HeadlessDriver::Reset() {
  std::lock_guard lock(mutex_);
  Clear();
  width_ = 1280;
  height_ = 1024;
  chooser_ = nullptr;
  history_.clear();
  holdMenus_ = false;
  // A menu a former test left open closes with nothing posted: its owner is gone.
  if (open_) {
    open_.reset();
    MenuClosed();
  }
  trips_ = 0;
  // Without this, time from before the reset would count towards the watchdog.
  lastApplied_ = TickClock::Instance().Now();
}

void HeadlessDriver::SetScreen(int width, int height) {
  std::lock_guard lock(mutex_);
  width_ = width;
  height_ = height;
}

void HeadlessDriver::SetChooser(headless::MenuChooser chooser) {
  std::lock_guard lock(mutex_);
  chooser_ = std::move(chooser);
}

std::vector<headless::MenuShown> HeadlessDriver::History() {
  std::lock_guard lock(mutex_);
  return history_;
}

long HeadlessDriver::Trips() {
  std::lock_guard lock(mutex_);
  return trips_;
}

}  // namespace win::detail
