/*
 * Runs a menu that opens into a ring of items, each of them a menu of the same type, so menus can
 * nest. A press, or a move with the left button held, calls Open, which moves the menu from its
 * parent to the root and starts a timer. OnTimer raises m_fraction to 1 and DrawContent places the
 * items round the ring from it. A release merely marks the menu as collapsing; the timer then
 * lowers the fraction and at zero calls Close, which puts the menu back under its former parent at
 * m_home.
 */
#include "CtrlMenuRadial.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "CtrlRoot.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "PropertyText.h"
#include "Truncate.h"
#include "VColour.h"
#include "VImage.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_menuRadialRecord{nullptr};

VObject* MakeRadialMenu(VClass*) { return new (std::nothrow) CtrlMenuRadial(""); }

// Single-precision pi, as the ring's angles are laid out with it.
constexpr double kRadialPi = 3.1415927f;
constexpr double kTwoPi = 6.2831855f;

constexpr std::int32_t kOpenWidth = 140;
constexpr std::int32_t kOpenHeight = 100;
const SSize kItemSize{40, 20};

// The start of an extent centred on a span, held to the coordinate range: forms may place
// a control anywhere in it.
std::int32_t CentredStart(std::int32_t origin, std::int32_t size, std::int32_t extent) {
  // Summed in 64 bits, so that an origin near the limits can't overflow before the clamp. An
  // origin of 100, a size of 40 and an extent of 140 give 100 + 20 - 70 = 50.
  const std::int64_t start = std::int64_t{origin} + (size >> 1) - extent / 2;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(start, INT32_MIN, INT32_MAX));
}

// The menu opened or dragged over last, shared by all radial menus. It holds no reference, which
// is why the destructor has to clear it.
CtrlMenuRadial* g_current = nullptr;
// Open takes the value as the menu's depth and then raises it by one; Close lowers it by one. A
// menu opened from an open one thus gets a higher depth than its holder.
std::int32_t g_depthCounter = CtrlMenuRadial::kFirstDepth;

}  // namespace

CtrlMenuRadial::CtrlMenuRadial(const char* title, VClass* record)
    : Ctrl(record ? record : CtrlMenuRadial::StaticClass(), nullptr),
      m_items(new VFoundation::VObjectArrayTmpl<CtrlMenuRadial>()) {
  m_title.SetString(title ? title : "");
}

CtrlMenuRadial::~CtrlMenuRadial() {
  if (g_current == this) g_current = nullptr;
  if (m_image) m_image->Release();
  m_items->Release();
}

VClass* CtrlMenuRadial::StaticClass() {
  return VClass::Obtain(g_menuRadialRecord, {"CtrlMenuRadial", &Ctrl::StaticClass, &MakeRadialMenu, nullptr, nullptr,
                                             sizeof(CtrlMenuRadial)});
}

CtrlMenuRadial* CtrlMenuRadial::Current() { return g_current; }

std::int32_t CtrlMenuRadial::DepthCounter() { return g_depthCounter; }

bool CtrlMenuRadial::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  file.SerializeString("title", &m_title);
  file.SerializeImage("image", &m_image);
  file.SerializeObject("menuItems", m_items);
  return true;
}

std::int32_t CtrlMenuRadial::GetItemCount() const { return m_items->Count(); }

CtrlMenuRadial* CtrlMenuRadial::GetItem(std::int32_t index) const {
  // Null for an entry that is not a radial menu, so callers check the result before using it.
  return dynamic_cast<CtrlMenuRadial*>(m_items->ObjectAtIndex(index));
}

void CtrlMenuRadial::AddItem(CtrlMenuRadial* item) {
  if (item) m_items->AddObject(item);
}

void CtrlMenuRadial::RemoveAllItems() { m_items->RemoveAllObjects(); }

void CtrlMenuRadial::SetImage(VFoundation::VImage* image) { ReplaceRetained(m_image, image); }

bool CtrlMenuRadial::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  m_home = rect;
  // An image sets the size and the one in rect is ignored; the position still comes from rect.
  if (m_image) m_home.size = {m_image->GetWidth(), m_image->GetHeight()};
  const bool created = Ctrl::Create(id, m_home, parent, listener);
  m_openRect = {{CentredStart(m_home.origin.x, m_home.size.width, kOpenWidth),
                 CentredStart(m_home.origin.y, m_home.size.height, kOpenHeight)},
                {kOpenWidth, kOpenHeight}};
  return created;
}

void CtrlMenuRadial::CloseOpenItems() {
  for (std::int32_t i = 0; i < m_items->Count(); ++i) {
    CtrlMenuRadial* item = GetItem(i);
    // Hands each open item a release, which starts its collapse and reaches its own open items in
    // turn. Nothing is closed yet on return: the items' timers do that.
    if (item && item->IsOpen()) item->OnLeftButtonUp({0, 0}, 0);
  }
}

void CtrlMenuRadial::Open() {
  CtrlRoot* root = GetRoot();
  if (auto* parentMenu = dynamic_cast<CtrlMenuRadial*>(m_parent)) parentMenu->CloseOpenItems();
  // Keeps the menu alive between leaving its parent and being created on the root, when no parent
  // may be holding it.
  Retain();
  // Must be noted before the move, since afterwards the parent is the root. Close needs it to find
  // the way back.
  m_homeParent = m_parent;
  // Taken while the menu still has its parent, so that it appears on the root at the same place on
  // screen.
  const SRect absolute = GetAbsoluteRect();
  if (m_parent) m_parent->RemoveChild(this);
  // Placing the menu on the root must not move its home: it goes back there on closing.
  const SRect home = m_home;
  Create(m_id, absolute, root, m_listener);
  m_home = home;
  Release();
  m_depth = static_cast<std::int16_t>(g_depthCounter & 0xFFFF);
  ++g_depthCounter;
  m_openRect = {{CentredStart(absolute.origin.x, absolute.size.width, kOpenWidth),
                 CentredStart(absolute.origin.y, absolute.size.height, kOpenHeight)},
                {kOpenWidth, kOpenHeight}};
  SetFrame(m_openRect);
  m_wobble = 0.0;
  m_expanding = true;
  m_collapsing = false;
  g_current = this;
  if (m_open) {
    Invalidate();
    return;
  }
  m_fraction = 0.0;
  m_open = true;
  // The items start at the menu's corner with a size of 40 by 20, or that of their image. Their
  // places in the ring come with the first DrawContent.
  for (std::int32_t i = 0; i < m_items->Count(); ++i)
    if (CtrlMenuRadial* item = GetItem(i)) item->Create(item->GetId(), {{0, 0}, kItemSize}, this, m_listener);
  StartTimer(kTimerId, kTimerIntervalMs, this);
  Invalidate();
}

void CtrlMenuRadial::Close() {
  if (!m_open) return;
  // Open items sit on the root and go back to this menu when closed, so they come first;
  // RemoveChildren below then takes the items off this menu.
  for (std::int32_t i = 0; i < m_items->Count(); ++i)
    if (CtrlMenuRadial* item = GetItem(i)) item->Close();
  Retain();
  if (CtrlRoot* root = GetRoot()) root->RemoveCtrl(this);
  m_fraction = 0.0;
  m_collapsing = false;
  m_open = false;
  SetHighlighted(false);
  // The holding menu becomes current again; if the former parent is no radial menu, the cast gives
  // null and none is current.
  g_current = dynamic_cast<CtrlMenuRadial*>(m_homeParent);
  RemoveChildren(m_items);
  m_depth = static_cast<std::int16_t>(g_depthCounter & 0xFFFF);
  --g_depthCounter;
  Create(m_id, m_home, m_homeParent, m_listener);
  Release();
}

bool CtrlMenuRadial::OnLeftButtonDown(const SPoint&, std::uint32_t) {
  // A menu without items is a leaf: it takes the press but has no ring to open.
  if (m_items->Count() > 0 && !m_open) Open();
  return true;
}

bool CtrlMenuRadial::OnLeftButtonUp(const SPoint&, std::uint32_t) {
  CloseOpenItems();
  m_expanding = false;
  // Only starts the collapse. OnTimer runs it and calls Close at the end.
  m_collapsing = true;
  if (m_parent) m_parent->InvalidateArea(m_openRect, this);
  return true;
}

bool CtrlMenuRadial::OnRightButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlMenuRadial::OnRightButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlMenuRadial::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }
bool CtrlMenuRadial::OnMouseWheel(const SPoint&, float, std::uint32_t) { return false; }

bool CtrlMenuRadial::OnMouseMove(const SPoint&, std::uint32_t modifiers) {
  if (!(modifiers & kModLeftButton)) return true;
  // Dragging with the left button held opens each menu with items that the pointer reaches, so a
  // nested choice needs no further press.
  if (!m_open && m_items->Count() > 0 && m_parent) Open();
  if (g_current != this) {
    if (g_current) g_current->CloseOpenItems();
    g_current = this;
  }
  return true;
}

bool CtrlMenuRadial::OnMouseEnter() {
  SetHighlighted(true);
  Invalidate();
  return true;
}

bool CtrlMenuRadial::OnMouseLeave() {
  SetHighlighted(false);
  Invalidate();
  return true;
}

bool CtrlMenuRadial::OnTimer(std::int32_t id) {
  if (id != kTimerId) return false;
  m_wobble += m_wobbleStep;
  if (m_expanding) {
    m_fraction += m_step;
    if (m_fraction >= 1.0) {
      m_fraction = 1.0;
      m_expanding = false;
    }
    Invalidate();
  } else if (m_collapsing) {
    m_fraction -= m_step;
    // Close clears m_open, so the tick that ends the collapse also makes this method return false.
    if (m_fraction <= 0.0) Close();
    if (m_parent) m_parent->InvalidateArea(m_openRect, this);
  } else {
    // Fully open and at rest the menu is still redrawn at each tick, because the wobble goes on
    // moving the items.
    Invalidate();
  }
  return m_open;
}

void CtrlMenuRadial::DrawContent(IGraphicsContext& context) {
  const std::int32_t n = m_items->Count();
  const std::int32_t w = m_size.width;
  const std::int32_t h = m_size.height;
  if (m_open) {
    const std::int32_t ew = Truncate((w - 2 * m_margin) * m_fraction);
    const std::int32_t eh = Truncate((h - 2 * m_margin) * m_fraction);
    context.FrameEllipse((w >> 1) - (ew >> 1), (h >> 1) - (eh >> 1), ew, eh, kGrey);
  }
  if (m_open && n > 0) {
    const double step = kTwoPi / n;
    const double half = m_fraction * kRadialPi * 0.5;
    // Opening turns the ring from 0 to a quarter turn, and collapsing goes on from a quarter to a
    // half turn. At fraction 1 both forms give pi / 2, so a fully open ring starts to collapse
    // without a jump.
    const double start = m_collapsing ? kRadialPi - half : half;
    for (std::int32_t i = 0; i < n; ++i) {
      CtrlMenuRadial* item = GetItem(i);
      if (!item) continue;
      // With four items the step is a quarter turn, so at fraction 1 they stand at 90, 180, 270
      // and 360 degrees, the first one at the bottom as y grows downwards. The wobble adds at most
      // 0.1 radian either way.
      const double a = std::sin(m_wobble) * 0.1 + i * step + start;
      const std::int32_t iw = item->m_home.size.width;
      const std::int32_t ih = item->m_home.size.height;
      const std::int32_t hw = iw / 2;
      const std::int32_t hh = ih / 2;
      // The radius is cut by half the item's size to keep the item inside the ring's box. At
      // fraction 1 and angle 0, an item 40 wide has its centre at 2 * m_radiusX - 20, so its right
      // edge ends at 2 * m_radiusX.
      const std::int32_t x = Truncate(m_radiusX + std::cos(a) * (m_radiusX - hw) * m_fraction) - hw;
      const std::int32_t y = Truncate(m_radiusY + std::sin(a) * (m_radiusY - hh) * m_fraction) - hh;
      item->m_home = {{x, y}, {iw, ih}};
      // An open item is on the root with a frame of its own, so only its home follows the ring; it
      // returns there when it closes.
      if (!item->IsOpen()) item->SetFrame(item->m_home);
    }
  }
  Draw(context, 0, kDepthHighest);
  // Centres the menu's closed face in the open frame: a home of 40 by 20 in 140 by 100 gives
  // offsets 50 and 40.
  const std::int32_t ox = m_open ? (m_openRect.size.width - m_home.size.width) >> 1 : 0;
  const std::int32_t oy = m_open ? (m_openRect.size.height - m_home.size.height) >> 1 : 0;
  if (m_image) {
    // Images of other menus fade as the current one opens, down to 0.5 at fraction 1. The current
    // menu and its direct items stay opaque.
    float opacity = g_current ? static_cast<float>(1.0 - g_current->m_fraction * 0.5) : 1.0f;
    if (g_current == this || g_current == m_parent) opacity = 1.0f;
    context.DrawImageBlended(m_image, ox, oy, m_image->GetWidth(), m_image->GetHeight(), 0, 0, m_image->GetWidth(),
                             m_image->GetHeight(), opacity);
  } else {
    context.SetFont(GetDefaultFont());
    context.DrawTextCentred(ox, oy, m_home.size.width, m_home.size.height, m_title.CString(),
                            IsHighlighted() ? kRed : kBlack);
  }
}

}  // namespace VCtrl
