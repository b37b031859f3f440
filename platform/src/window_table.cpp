/*
 * Turns window handles into shared window records and class names into class records, and answers
 * questions about position, visibility and hit-testing from the resulting tree. A handle names a
 * slot and the generation of its occupant, so a handle kept after its window is removed fails the
 * lookup even once the slot is reused. One recursive mutex guards the table, which lets its
 * methods call each other while holding it. Lookups hand out shared pointers, so a record outlives
 * its removal for as long as a caller holds it. The free functions at the end follow parent and
 * child handles through quiet lookups and treat a dead handle as a missing window.
 */
#include "window_table.h"

#include <strings.h>

#include <algorithm>

#include "win/error.h"

namespace win::detail {

namespace {

// Handle layout: index in bits 0 to 19, generation in bits 20 to 39, tag in bit 40. Slot 3 in
// generation 2 gives 0x10000200003.
constexpr std::uint64_t kTag = 1ull << 40;
constexpr std::uint64_t kIndexBits = 20;
constexpr std::uint64_t kIndexMask = (1ull << kIndexBits) - 1;
constexpr std::uint64_t kGenerationMask = 0xFFFFF;

// The index must fit in 20 bits, since it is not masked and would otherwise run into the
// generation.
HWND MakeHandle(std::size_t index, std::uint32_t generation) {
  return reinterpret_cast<HWND>(kTag | ((generation & kGenerationMask) << kIndexBits) | index);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

RECT NonClientInsets(const Window& w) {
  // WS_CAPTION is made of several bits, so all of them must be set; a plain border gets no insets.
  // With a frame of 3 and a caption of 20 the result is {3, 23, 3, 3}.
  if (w.TopLevel() && (w.style & WS_CAPTION) == WS_CAPTION) {
    int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
    return RECT{frame, frame + GetSystemMetrics(SM_CYCAPTION), frame, frame};
  }
  return RECT{0, 0, 0, 0};
}

int ClientWidth(const Window& w) {
  RECT in = NonClientInsets(w);
  // A window narrower than its frame has client width 0, never a negative one: 200 wide with a
  // frame of 3 gives 194, 4 wide gives 0.
  return std::max(0, (w.rect.right - w.rect.left) - in.left - in.right);
}

int ClientHeight(const Window& w) {
  RECT in = NonClientInsets(w);
  return std::max(0, (w.rect.bottom - w.rect.top) - in.top - in.bottom);
}

WindowTable& WindowTable::Instance() {
  static WindowTable* table = new WindowTable;  // never destroyed: used from thread exits
  return *table;
}

WindowTable::WindowTable() {
  // Slot 0: the desktop, covering the screen and owned by no thread.
  auto desktop = std::make_shared<Window>();
  desktop->cls = std::make_shared<WindowClass>();
  desktop->cls->name = "#32769";
  desktop->cls->builtin = true;
  desktop->visible = true;
  desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
  // The desktop is not entered in order_, so All, TopLevels and Live leave it out, and Remove
  // refuses slot 0.
  desktop->handle = MakeHandle(0, 1);
  slots_.push_back(Slot{desktop, 1});
}

std::shared_ptr<Window> WindowTable::Desktop() {
  std::lock_guard lock(mutex_);
  auto d = slots_[0].window;
  // The screen size is read again on each call, so the record follows a changed size.
  d->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return d;
}

void WindowTable::ResetBadHandles() {
  std::lock_guard lock(mutex_);
  badHandles_ = 0;
}

// `quiet` only suppresses the count of bad handles; a failed lookup sets the last error either
// way. Null fails too, but is never counted.
std::shared_ptr<Window> WindowTable::Find(HWND hwnd, bool quiet) {
  auto value = reinterpret_cast<std::uint64_t>(hwnd);
  std::lock_guard lock(mutex_);
  // All bits outside index and generation must equal the tag, which rejects null and small foreign
  // ids before any slot is read.
  if ((value & ~((kGenerationMask << kIndexBits) | kIndexMask)) == kTag) {
    std::size_t index = value & kIndexMask;
    std::uint32_t generation = static_cast<std::uint32_t>((value >> kIndexBits) & kGenerationMask);
    if (index < slots_.size() && slots_[index].window && (slots_[index].generation & kGenerationMask) == generation) {
      return slots_[index].window;
    }
  }
  if (!quiet && hwnd != nullptr) ++badHandles_;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// Stores the window, which must not be null, and writes the new handle into its record. Freed
// slots are reused, the last freed first.
HWND WindowTable::Add(std::shared_ptr<Window> window) {
  std::lock_guard lock(mutex_);
  std::size_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = slots_.size();
    slots_.push_back(Slot{});
  }
  Slot& slot = slots_[index];
  ++slot.generation;
  // Keeps the stored generation from being 0. After 0xFFFFF the counter reaches 0x100000, which
  // masks to 0, so it moves on to 0x100001, which masks to 1.
  if ((slot.generation & kGenerationMask) == 0) ++slot.generation;
  slot.window = std::move(window);
  slot.window->handle = MakeHandle(index, slot.generation);
  order_.push_back(slot.window->handle);
  return slot.window->handle;
}

void WindowTable::Remove(HWND hwnd) {
  std::lock_guard lock(mutex_);
  auto value = reinterpret_cast<std::uint64_t>(hwnd);
  std::size_t index = value & kIndexMask;
  // Comparing the complete handle keeps a stale one from removing the window that now occupies the
  // slot.
  if (index == 0 || index >= slots_.size() || !slots_[index].window || slots_[index].window->handle != hwnd) return;
  slots_[index].window.reset();
  freeSlots_.push_back(index);
  std::erase(order_, hwnd);
}

// Returns a snapshot in creation order, so callers can go through it while windows are added or
// removed.
std::vector<std::shared_ptr<Window>> WindowTable::All() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> all;
  for (HWND h : order_)
    if (auto w = Find(h, true)) all.push_back(w);
  return all;
}

std::vector<std::shared_ptr<Window>> WindowTable::TopLevels() {
  std::vector<std::shared_ptr<Window>> tops;
  for (auto& w : All())
    if (w->TopLevel()) tops.push_back(w);
  return tops;
}

long WindowTable::Live() {
  std::lock_guard lock(mutex_);
  return static_cast<long>(order_.size());
}

std::shared_ptr<WindowClass> WindowTable::FindExactClass(const std::string& name, HINSTANCE instance) {
  std::lock_guard lock(mutex_);
  for (auto& c : classes_)
    if (!c->builtin && c->instance == instance && SameName(c->name, name)) return c;
  return nullptr;
}

// Search order: the caller's own class, then a global class of any instance, then a built-in one.
// A program can thus register a class under a built-in name and get its own.
std::shared_ptr<WindowClass> WindowTable::FindClass(const std::string& name, HINSTANCE instance) {
  std::lock_guard lock(mutex_);
  if (auto c = FindExactClass(name, instance)) return c;
  for (auto& c : classes_)
    if (!c->builtin && (c->style & CS_GLOBALCLASS) && SameName(c->name, name)) return c;
  for (auto& c : classes_)
    if (c->builtin && SameName(c->name, name)) return c;
  return nullptr;
}

ATOM WindowTable::AddClass(std::shared_ptr<WindowClass> cls) {
  std::lock_guard lock(mutex_);
  cls->atom = nextAtom_++;
  // An ATOM has 16 bits, so the counter wraps to 0 after 0xFFFF; it restarts at 0xC000 because 0
  // is no valid atom.
  if (nextAtom_ == 0) nextAtom_ = 0xC000;
  classes_.push_back(cls);
  return cls->atom;
}

// Only the table's reference goes; windows of the class keep it alive through their own `cls`.
void WindowTable::RemoveClass(const std::shared_ptr<WindowClass>& cls) {
  std::lock_guard lock(mutex_);
  std::erase(classes_, cls);
}

void WindowTable::AddBuiltinClass(const std::string& name, WNDPROC proc, HBRUSH background, HCURSOR cursor,
                                  int windowExtra) {
  auto c = std::make_shared<WindowClass>();
  c->windowExtra = windowExtra;
  c->name = name;
  c->proc = proc;
  c->background = background;
  c->cursor = cursor;
  c->builtin = true;
  c->style = CS_GLOBALCLASS;
  AddClass(c);
}

void WindowTable::Log(const std::string& entry) {
  std::lock_guard lock(mutex_);
  // Once the log is full, new entries are dropped and the oldest ones stay.
  if (log_.size() < 100000) log_.push_back(entry);
}

std::vector<std::string> WindowTable::CallLog() {
  std::lock_guard lock(mutex_);
  return log_;
}

void WindowTable::ClearCallLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::shared_ptr<Window> ParentOf(const Window& w) {
  return w.parent ? WindowTable::Instance().Find(w.parent, true) : nullptr;
}

// Adds up offsets along the parent chain. A top-level at (100,50) with insets 3 and 23 has its
// origin at (103,73); a child at (10,20) in it has (113,93).
POINT ClientOrigin(const Window& w) {
  RECT in = NonClientInsets(w);
  POINT p{w.rect.left + in.left, w.rect.top + in.top};
  if (auto parent = ParentOf(w)) {
    POINT o = ClientOrigin(*parent);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

std::shared_ptr<Window> RootOf(const std::shared_ptr<Window>& w) {
  auto current = w;
  while (current && !current->TopLevel()) {
    auto parent = ParentOf(*current);
    // With a broken parent chain the result is the last window reached, which is then still a
    // child.
    if (!parent) break;
    current = parent;
  }
  return current;
}

bool IsVisibleChain(const Window& w) {
  if (!w.visible) return false;
  auto parent = ParentOf(w);
  return parent ? IsVisibleChain(*parent) : true;
}

namespace {

std::shared_ptr<Window> DeepestAt(const std::shared_ptr<Window>& w, POINT screen) {
  auto& table = WindowTable::Instance();
  // Goes from the top of the z-order down, so the first hit is the window seen at that point.
  // Hidden and disabled children are skipped, and the point falls to a sibling below or to the
  // parent.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    auto child = table.Find(*it, true);
    if (!child || !child->visible || (child->style & WS_DISABLED)) continue;
    POINT o = ClientOrigin(*child);
    RECT in = NonClientInsets(*child);
    // Widens the client area back to the outer rectangle. Right and bottom edges are exclusive, so
    // touching neighbours never both claim a point.
    RECT r{o.x - in.left, o.y - in.top, o.x + ClientWidth(*child) + in.right, o.y + ClientHeight(*child) + in.bottom};
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom)
      return DeepestAt(child, screen);
  }
  return w;
}

}  // namespace

std::shared_ptr<Window> WindowAt(POINT screen) {
  auto tops = WindowTable::Instance().TopLevels();
  // Later top-levels lie above earlier ones; topmost ones above all.
  std::stable_partition(tops.begin(), tops.end(), [](const auto& w) { return !(w->exStyle & WS_EX_TOPMOST); });
  // Walks from the top down. Tops created as A, B (topmost), C are ordered A, C, B by the
  // partition and tested as B, C, A.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    auto& w = *it;
    if (!w->visible) continue;
    if (screen.x >= w->rect.left && screen.x < w->rect.right && screen.y >= w->rect.top && screen.y < w->rect.bottom)
      return DeepestAt(w, screen);
  }
  return nullptr;
}

}  // namespace win::detail
