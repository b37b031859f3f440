// The headless driver's control interface for tests and the testbed.
#include <cairo.h>

#include <atomic>
#include <cstring>
#include <sstream>

#include "headless_driver.h"
#include "hook_resets.h"
#include "input_state.h"
#include "menu_render.h"
#include "tick_clock.h"
#include "utf8.h"
#include "window_paint.h"
#include "window_table.h"
#include "win/clock.h"
#include "win/cursor.h"
#include "win/input.h"
#include "win/testing/headless.h"

namespace win::detail {
long LiveMenuCount();
}  // namespace win::detail

namespace win::headless {

using detail::ActiveHeadless;
using detail::InputState;
using detail::WindowTable;

// The clock is switched first because the driver's Reset stores the current TickClock time as the
// start of its watchdog period.
void Reset() {
  UseVirtualClock(true);
  if (auto* h = ActiveHeadless()) h->Reset();
  InputState::Instance().Reset();
  ResetCursors();
}

void SetScreenSize(int width, int height) {
  if (auto* h = ActiveHeadless()) h->SetScreen(width, height);
}

void SetSwapButtons(bool swapped) { InputState::Instance().swapButtons = swapped; }

// The tick is absolute, unlike the delay of QueueInput. Without an active headless driver the
// event is dropped.
void ScheduleInput(std::uint64_t tick, InputEvent event) {
  if (auto* h = ActiveHeadless()) h->Schedule(tick, std::move(event));
}

// The delay counts from the latest scheduled event or from now, whichever is later, so successive
// calls line up one after another.
void QueueInput(InputEvent event, DWORD delayMs) {
  if (auto* h = ActiveHeadless()) h->Queue(std::move(event), delayMs);
}

void MoveTo(int screenX, int screenY, DWORD delayMs) {
  InputEvent e;
  e.type = InputEvent::Type::Move;
  e.point = POINT{screenX, screenY};
  QueueInput(e, delayMs);
}

void Press(Button button, DWORD delayMs) {
  InputEvent e;
  e.type = InputEvent::Type::Press;
  e.button = button;
  QueueInput(e, delayMs);
}

void Release(Button button, DWORD delayMs) {
  InputEvent e;
  e.type = InputEvent::Type::Release;
  e.button = button;
  QueueInput(e, delayMs);
}

// Each step is timed from the one before. At tick 100, with nothing scheduled later and holdMs 50,
// the move falls at 101, the press at 102 and the release at 152.
void Click(int screenX, int screenY, Button button, DWORD holdMs) {
  MoveTo(screenX, screenY, 1);
  Press(button, 1);
  Release(button, holdMs);
}

void Key(int vk, const std::string& text, DWORD delayMs) {
  InputEvent down;
  down.type = InputEvent::Type::KeyDown;
  down.vk = vk;
  down.text = text;
  QueueInput(down, delayMs);
  InputEvent up;
  up.type = InputEvent::Type::KeyUp;
  up.vk = vk;
  QueueInput(up, 1);
}

// Only the first character waits delayMs. For "ab" with delayMs 10, queued at tick 0 on an empty
// script, a goes down at 10 and up at 11, b down at 12 and up at 13.
void Type(const std::string& text, DWORD delayMs) {
  bool first = true;
  for (char32_t cp : detail::DecodeUtf8(text)) {
    int vk = 0;
    // Both cases share the upper-case key code: 'b' gives 98 - 97 + 65 = 66, as 'B' does. No Shift
    // is queued; the case survives only in the text given to Key.
    if (cp >= 'a' && cp <= 'z')
      vk = static_cast<int>(cp - 'a' + 'A');
    else if ((cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9'))
      vk = static_cast<int>(cp);
    else if (cp == ' ')
      vk = VK_SPACE;
    else if (cp == '.')
      vk = VK_OEM_PERIOD;
    else
      vk = 0xE7;  // a key that only types its text
    Key(vk, detail::EncodeUtf8(cp), first ? delayMs : 1);
    first = false;
  }
}

void Wheel(int delta, DWORD delayMs) {
  InputEvent e;
  e.type = InputEvent::Type::Wheel;
  e.delta = delta;
  QueueInput(e, delayMs);
}

// An event whose tick has passed still counts as pending until a poll applies it.
bool InputPending() {
  auto* h = ActiveHeadless();
  return h && h->Pending();
}

void ClearInput() {
  if (auto* h = ActiveHeadless()) h->Clear();
}

bool RunUntilIdle(DWORD timeoutMs) { return PumpUntilIdle(timeoutMs); }

long WatchdogTrips() {
  auto* h = ActiveHeadless();
  return h ? h->Trips() : 0;
}

void SetMenuChooser(MenuChooser chooser) {
  if (auto* h = ActiveHeadless()) h->SetChooser(std::move(chooser));
}

namespace {

// Takes one path part per level: "File/Open" needs an item "File" with a submenu that holds
// "Open". Labels must match exactly, and one that contains a slash cannot be reached.
std::optional<UINT> FindIn(const std::vector<MenuItemShown>& items, const std::string& path) {
  std::size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (const auto& item : items) {
    if (item.text != head) continue;
    if (slash == std::string::npos) {
      // The last part must name a plain item; one that opens a submenu is passed over and the
      // search goes on.
      if (item.submenu.empty() && !(item.flags & MF_SEPARATOR)) return item.id;
    } else if (!item.submenu.empty()) {
      // A miss inside this submenu does not end the loop, so a later item with the same label gets
      // its turn.
      if (auto found = FindIn(item.submenu, path.substr(slash + 1))) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<UINT> FindMenuItem(const MenuShown& menu, const std::string& path) { return FindIn(menu.items, path); }

// The id is returned whether or not the menu contains it.
MenuChooser ChooseId(UINT id) {
  return [id](const MenuShown&) { return std::optional<UINT>(id); };
}

// The path is captured by value because the chooser runs later, when a menu opens. No match gives
// nullopt, the same answer as closing the menu without a choice.
MenuChooser ChooseText(const std::string& path) {
  return [path](const MenuShown& menu) { return FindMenuItem(menu, path); };
}

// Affects only menus opened through the driver's OpenMenu; TrackMenu still asks the chooser.
// Turning it off leaves a menu already held open.
void HoldMenusOpen(bool hold) {
  if (auto* h = ActiveHeadless()) h->HoldMenus(hold);
}

std::optional<MenuShown> OpenMenu() {
  auto* h = ActiveHeadless();
  return h ? h->HeldMenu() : std::nullopt;
}

bool AnswerOpenMenu(std::optional<UINT> id) {
  auto* h = ActiveHeadless();
  return h && h->AnswerHeldMenu(id);
}

std::vector<MenuShown> MenuHistory() {
  auto* h = ActiveHeadless();
  return h ? h->History() : std::vector<MenuShown>{};
}

bool WriteMenuPng(const MenuShown& menu, const std::string& path) {
  detail::MenuPicture picture = detail::RenderMenu(menu.items, -1, menu.owner, menu.minWidth);
  // The surface uses the pixel buffer in place, so picture must outlive it. RGB24 takes 4 bytes a
  // pixel, hence the stride of width * 4.
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_RGB24,
                                          picture.width, picture.height, picture.width * 4);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Drags.
namespace {

// Holds one reference, taken in DragEnter and given back in EndDrag; null when no drag is under
// way.
IDropTarget* g_dragTarget = nullptr;

// Climbs from the window under the point to its parents, so a child without a target uses its
// nearest ancestor's. The result carries no reference of its own.
IDropTarget* TargetAt(POINT screen) {
  auto w = detail::WindowAt(screen);
  while (w) {
    if (w->dropTarget) return w->dropTarget;
    w = detail::ParentOf(*w);
  }
  return nullptr;
}

void EndDrag() {
  if (g_dragTarget) g_dragTarget->Release();
  g_dragTarget = nullptr;
}

}  // namespace

HRESULT DragEnter(IDataObject* data, POINT screen, DWORD keyState, DWORD* effect) {
  // A drag still open is dropped here without a DragLeave call to its target.
  EndDrag();
  IDropTarget* target = TargetAt(screen);
  if (!target) return E_FAIL;
  // Taken before the callback, so the target stays alive even if it gives up its registration
  // inside DragEnter.
  target->AddRef();
  g_dragTarget = target;
  return target->DragEnter(data, keyState, POINTL{screen.x, screen.y}, effect);
}

HRESULT DragOver(POINT screen, DWORD keyState, DWORD* effect) {
  IDropTarget* target = TargetAt(screen);
  if (!target) return E_FAIL;
  return target->DragOver(keyState, POINTL{screen.x, screen.y}, effect);
}

HRESULT DragLeave() {
  if (!g_dragTarget) return E_FAIL;
  HRESULT hr = g_dragTarget->DragLeave();
  EndDrag();
  return hr;
}

HRESULT Drop(IDataObject* data, POINT screen, DWORD keyState, DWORD* effect) {
  IDropTarget* target = TargetAt(screen);
  if (!target) {
    EndDrag();
    return E_FAIL;
  }
  // A reference of its own, since g_dragTarget may be null or a different target when Drop is
  // called.
  target->AddRef();
  HRESULT hr = target->Drop(data, keyState, POINTL{screen.x, screen.y}, effect);
  target->Release();
  EndDrag();
  return hr;
}

bool DropFiles(const std::vector<std::string>& paths, POINT screen) {
  HWND target = WindowFromPoint(screen);
  // Only WS_CHILD windows pass the search on to their parent; for a popup GetParent would return
  // the owner, which need not lie under the point.
  while (target && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
    target = (GetWindowLongPtr(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
  if (!target) return false;
  POINT client = screen;
  ScreenToClient(target, &client);
  HGLOBAL block = CreateFileListBlock(paths, client);
  if (!block) return false;
  // Once posted, the block belongs to the receiver; if posting fails it is still ours and must be
  // freed.
  if (PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) return true;
  GlobalFree(block);
  return false;
}

namespace {

// A data object with fixed contents; every GetData hands out a fresh copy.
class FixedDataObject final : public IDataObject {
 public:
  FixedDataObject(std::optional<std::string> text, std::vector<std::string> files, bool terminate)
      : text_(std::move(text)), files_(std::move(files)), terminate_(terminate) {}
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // Kept in a local because count_ no longer exists after delete this.
    ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Refuses a null format and makes sure the wanted contents exist, so text_ can be dereferenced
    // below without a check.
    HRESULT hr = QueryGetData(format);
    if (hr != S_OK) return hr;
    if (!medium) return E_POINTER;
    HGLOBAL block;
    if (format->cfFormat == CF_TEXT) {
      // "abc" takes 4 bytes with terminate_ and 3 without, so a receiver can be given text that
      // has no closing NUL. c_str() guarantees that the extra byte is there to copy.
      std::size_t n = text_->size() + (terminate_ ? 1 : 0);
      block = GlobalAlloc(GMEM_MOVEABLE, n);
      if (!block) return E_OUTOFMEMORY;
      std::memcpy(GlobalLock(block), text_->c_str(), n);
      GlobalUnlock(block);
    } else {
      block = CreateFileListBlock(files_);
      if (!block) return E_OUTOFMEMORY;
    }
    *medium = STGMEDIUM{TYMED_HGLOBAL, block, nullptr};
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    // tymed is a bit mask, so a request that lists other media besides HGLOBAL also passes.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    if (format->cfFormat == CF_TEXT && text_) return S_OK;
    if (format->cfFormat == CF_HDROP && !files_.empty()) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, void**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(void**) override { return E_NOTIMPL; }

 private:
  // Private, so that outside code has to end the object through Release.
  ~FixedDataObject() = default;
  // Starts at 1 for the creator, who owes one Release.
  std::atomic<ULONG> count_{1};
  std::optional<std::string> text_;
  std::vector<std::string> files_;
  bool terminate_;
};

}  // namespace

// A text of nullopt offers no CF_TEXT, and an empty file list offers no CF_HDROP.
IDataObject* CreateDataObject(std::optional<std::string> text, std::vector<std::string> files, bool terminate) {
  return new FixedDataObject(std::move(text), std::move(files), terminate);
}

// Counts windows, so one target registered on two windows counts twice.
int RegisteredDropTargets() {
  int n = 0;
  for (auto& w : WindowTable::Instance().All())
    if (w->dropTarget) ++n;
  return n;
}

// Observation.
namespace {

// Prints a window and then its children, two spaces deeper per level. std::hex sticks to the
// stream, so std::dec has to follow before the rectangle is printed.
void Dump(std::ostringstream& out, const std::shared_ptr<detail::Window>& w, int depth) {
  auto& table = WindowTable::Instance();
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << w->handle << " class=\"" << w->cls->name
      << "\" title=\"" << w->title << "\" style=0x" << std::hex << w->style << " ex=0x" << w->exStyle << std::dec
      << " rect=(" << w->rect.left << "," << w->rect.top << "," << w->rect.right << "," << w->rect.bottom << ")"
      << " user=0x" << std::hex << w->userData << std::dec << (w->visible ? " visible" : " hidden")
      << (table.focus == w->handle ? " focus" : "") << (table.capture == w->handle ? " capture" : "") << "\n";
  // A child handle the table cannot find is left out of the dump.
  for (HWND c : w->children)
    if (auto child = table.Find(c, true)) Dump(out, child, depth + 1);
}

}  // namespace

std::string DumpWindowTree() {
  std::ostringstream out;
  auto& table = WindowTable::Instance();
  // Held for the whole walk, so that the tree stays the same from the first line to the last.
  std::lock_guard lock(table.Mutex());
  for (auto& top : table.TopLevels()) Dump(out, top, 0);
  out << "cursor=" << CurrentCursorId() << "\n";
  return out.str();
}

long LiveWindows() { return WindowTable::Instance().Live(); }
long BadWindowHandles() { return WindowTable::Instance().BadHandles(); }
long LiveMenus() { return detail::LiveMenuCount(); }
std::vector<std::string> CallLog() { return WindowTable::Instance().CallLog(); }
void ClearCallLog() { WindowTable::Instance().ClearCallLog(); }

Picture Snapshot(HWND hwnd) {
  Picture p;
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return p;
  p.pixels = detail::Compose(*w, &p.width, &p.height);
  return p;
}

bool WriteSnapshotPng(HWND hwnd, const std::string& path) {
  Picture p = Snapshot(hwnd);
  // Catches both an unknown window and one with no area before cairo is given the buffer.
  if (p.width <= 0 || p.height <= 0) return false;
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.pixels.data()),
                                                           CAIRO_FORMAT_RGB24, p.width, p.height, p.width * 4);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Composes the whole window on each call; to read many pixels, take one Snapshot and use its At.
COLORREF PixelAt(HWND hwnd, int x, int y) {
  Picture p = Snapshot(hwnd);
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return CLR_INVALID;
  // The pixel holds red in bits 16 to 23: 0xFF8000 gives red 255, green 128, blue 0. RGB puts red
  // in the low byte, so the result is 0x0080FF.
  std::uint32_t v = p.At(x, y);
  return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

}  // namespace win::headless
