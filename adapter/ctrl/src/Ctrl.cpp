/*
 * Keeps the tree of controls that a window is made of and gives each control its default
 * behaviour. Requests climb from a control through its parents: invalidated areas gain each
 * level's position on the way, while timers and drags end at the CtrlRoot on top, if there is one.
 * Painting goes the other way, from parent to children, with the origin moved to each child in
 * turn. The list of children and the parent pointer are two separate links, which SetParent and
 * RemoveChild keep in step. Focus, mouse capture and the default font are globals shared by all
 * controls, each holding a reference.
 */
#include "Ctrl.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "AlertMessage.h"
#include "CtrlRoot.h"
#include "IGraphicsContext.h"
#include "PropertyText.h"
#include "VApplication.h"
#include "VCriticalSection.h"
#include "VCriticalSectionLock.h"
#include "VException.h"
#include "VFont.h"
#include "VLog.h"
#include "VValue.h"

namespace VCtrl {

using VFoundation::VCriticalSectionLock;
using VFoundation::VLog;

namespace {

// The serial counter is atomic, so controls made on different threads still get different numbers.
VFoundation::VClassSlot g_ctrlRecord{nullptr};
std::atomic<std::int32_t> g_serial{0};
Ctrl* g_focus = nullptr;
Ctrl* g_capture = nullptr;
VFont* g_defaultFont = nullptr;

VObject* MakeCtrl(VClass*) { return new (std::nothrow) Ctrl(); }

// Positions come from forms; a sum beyond the coordinate range stops at its edge.
std::int32_t Sum(std::int32_t a, std::int32_t b) {
  // The sum is taken in 64 bits, where two 32-bit values cannot overflow, and only then clamped:
  // 2147483647 + 10 gives 2147483647 instead of wrapping to a negative position.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
}

SPoint Offset(const SPoint& origin, std::int32_t x, std::int32_t y) { return {Sum(origin.x, x), Sum(origin.y, y)}; }

// Gives back the references that SetFocusCtrl, SetCaptureCtrl and GetDefaultFont took. The
// pointers are cleared as well, so a later GetDefaultFont makes a new font instead of returning a
// released one.
void FinalizeCtrlClass(VClass*) {
  if (g_focus) g_focus->Release();
  if (g_capture) g_capture->Release();
  if (g_defaultFont) g_defaultFont->Release();
  g_focus = nullptr;
  g_capture = nullptr;
  g_defaultFont = nullptr;
  ReleaseControlPropertyKeys();
}

// Orders by ascending depth with empty slots last: depths 3, null, 1 become 1, 3, null. The
// arguments point at array elements, not at the controls themselves, hence the extra dereference.
int CompareDepth(const void* a, const void* b) {
  auto* first = *static_cast<Ctrl* const*>(a);
  auto* second = *static_cast<Ctrl* const*>(b);
  if (!first || !second) return first ? -1 : (second ? 1 : 0);
  return first->GetDepth() < second->GetDepth() ? -1 : (first->GetDepth() > second->GetDepth() ? 1 : 0);
}

const char* ExecutableName() { return VApplication::GetExecutableName()->CString(); }

}  // namespace

// A derived class passes its own record; null stands for the record of Ctrl itself. The style may
// be null, so code that reads m_style has to check it.
Ctrl::Ctrl(VClass* record, CtrlStyle* style)
    : VObject(record ? record : Ctrl::StaticClass()), m_style(style), m_serial(g_serial.fetch_add(1)) {
  if (m_style) m_style->Retain();
}

Ctrl::~Ctrl() {
  // Cleared first, so that nothing done during the teardown can send an event to the listener.
  m_listener = nullptr;
  if (m_children) {
    RemoveAllChildren();
    m_children->Release();
    m_children = nullptr;
  }
  if (m_style) m_style->Release();
  m_style = nullptr;
  // The climb is written out here because the control itself may be the top. In that case there is
  // no other root to tell, and `top != this` keeps a dying root from being called through the
  // cast.
  Ctrl* top = this;
  while (top->m_parent) top = top->m_parent;
  if (top != this && top->GetClass() == CtrlRoot::StaticClass()) static_cast<CtrlRoot*>(top)->ForgetCtrl(this);
  if (g_focus == this) g_focus = nullptr;
  if (m_tag) m_tag->Release();
  if (m_name) m_name->Release();
  if (m_lock) m_lock->Release();
}

VClass* Ctrl::StaticClass() {
  return VClass::Obtain(g_ctrlRecord,
                        {"Ctrl", &VObject::StaticClass, &MakeCtrl, nullptr, &FinalizeCtrlClass, sizeof(Ctrl)});
}

// The instance comes from the class record's factory, so the copy has the class of the object, not
// just Ctrl. A factory that makes nothing gives null, which the cast passes over and the caller
// receives.
VObject* Ctrl::Copy() {
  VObject* made = GetClass()->CreateInstance();
  if (auto* copy = dynamic_cast<Ctrl*>(made)) copy->CopyFrom(this);
  return made;
}

VString Ctrl::Description() {
  VString text;
  text.Format("%s (name: %s id:%i, Rect[%i,%i,%i,%i] AbsRect[%i,%i,%i,%i])", GetClassName(), GetName()->CString(), m_id,
              m_position.x, m_position.y, m_size.width, m_size.height, m_absolute.x, m_absolute.y, m_size.width,
              m_size.height);
  return text;
}

bool Ctrl::OnLeftButtonDown(const SPoint&, std::uint32_t) { return false; }
bool Ctrl::OnLeftButtonUp(const SPoint&, std::uint32_t) { return false; }
bool Ctrl::OnRightButtonDown(const SPoint&, std::uint32_t) { return false; }
bool Ctrl::OnRightButtonUp(const SPoint&, std::uint32_t) { return false; }

// True means that the control took the move; a disabled or hidden one refuses it. The report to
// the parents is sent only with the flag that SetStateFlag switches.
bool Ctrl::OnMouseMove(const SPoint&, std::uint32_t) {
  if (!IsEnabled() || !IsVisible()) return false;
  if (m_flags & kCtrlReportsMouseOver) ReportMouseOver(nullptr);
  return true;
}

bool Ctrl::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }

bool Ctrl::OnMouseEnter() {
  if (!IsEnabled() || !IsVisible()) return false;
  // Without a listener, or with a style that turns these events off, the entry still counts as
  // handled; only the event is left out.
  if ((m_style && m_style->HasFlag(kStyleNoMouseOverEvent)) || !m_listener) return true;
  SendEvent(kEventMouseEntered, 0);
  return true;
}

bool Ctrl::OnMouseLeave() {
  if (!IsEnabled() || !IsVisible()) return false;
  if ((m_style && m_style->HasFlag(kStyleNoMouseOverEvent)) || !m_listener) return true;
  SendEvent(kEventMouseLeft, 0);
  return true;
}

bool Ctrl::OnMouseWheel(const SPoint&, float, std::uint32_t) { return false; }
bool Ctrl::OnDropFiles(const SPoint&, std::uint32_t, VObject*) { return false; }

// Paints the visible children whose depth lies within lowest and highest, both included, in list
// order, so a later child covers an earlier one. After SortChildrenByDepth that means the greatest
// depth ends on top.
void Ctrl::Draw(IGraphicsContext& context, std::int32_t lowest, std::int32_t highest) {
  // Any exception a widget's drawing throws is caught here: one broken widget must not
  // take the whole window's painting (and the program) down with it.
  try {
    if (!IsVisible() || !m_children || m_children->Count() == 0) return;
    const SRect area = context.GetUpdateArea();
    // An update area of 0 by 0 stands for "paint everything", so the overlap test is skipped.
    const bool all = area.size.width == 0 && area.size.height == 0;
    context.SaveState();
    context.ClipRect(0, 0, m_size.width, m_size.height);
    {
      VCriticalSectionLock lock(m_children->GetLock());
      for (std::int32_t i = 0; i < m_children->Count(); ++i) {
        auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
        if (!child || !child->IsVisible() || child->m_depth < lowest || child->m_depth > highest) continue;
        if (!all && !RectsOverlap(child->GetAbsoluteRect(), area)) continue;
        // Copied before the child draws, so the origin is moved back by exactly the amount it was
        // moved, even if the child changes its position meanwhile.
        const SPoint position = child->m_position;
        context.MoveOrigin(position.x, position.y);
        try {
          child->DrawContent(context);
        } catch (...) {
          // The exception skipped the normal move back below, so it is done here; otherwise what
          // is drawn until RestoreState would be shifted by this child's position.
          context.MoveOrigin(-position.x, -position.y);
          VString text;
          text.Format("Exception when drawing %s", child->GetClassName());
          VLog::Log("%s\n", text.CString());
          if (!VFoundation::VException::WasRaised()) {
            // Set before the alert: its modal loop may repaint the same child.
            VFoundation::VException::SetRaised(true);
            VFoundation::AlertMessage("%s: %s", ExecutableName(), text.CString());
          }
          // The remaining siblings are left out of this pass, but RestoreState below still runs.
          break;
        }
        context.MoveOrigin(-position.x, -position.y);
      }
    }
    context.RestoreState();
  } catch (...) {
    VLog::Log("Exception when drawing a ctrl: %s\n", GetClassName());
  }
}

// By default a control's content is just its children. A widget overrides this to paint itself,
// and Draw calls the override with the origin already at the widget's corner.
void Ctrl::DrawContent(IGraphicsContext& context) { Draw(context, 0, kDepthHighest); }

// Walks the list from the end, the reverse of Draw, so here the child with the lowest index lands
// on top. It catches nothing itself: an exception from a child goes on to the caller.
void Ctrl::DrawChildren(IGraphicsContext& context, std::int32_t lowest, std::int32_t highest) {
  if (!IsVisible() || !m_children || m_children->Count() == 0) return;
  const SRect area = context.GetUpdateArea();
  const bool all = area.size.width == 0 && area.size.height == 0;
  context.SaveState();
  context.ClipRect(0, 0, m_size.width, m_size.height);
  {
    VCriticalSectionLock lock(m_children->GetLock());
    for (std::int32_t i = m_children->Count() - 1; i >= 0; --i) {
      auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
      if (!child || !child->IsVisible() || child->m_depth < lowest || child->m_depth > highest) continue;
      if (!all && !RectsOverlap(child->GetAbsoluteRect(), area)) continue;
      context.MoveOrigin(child->m_position.x, child->m_position.y);
      child->DrawContent(context);
      context.MoveOrigin(-child->m_position.x, -child->m_position.y);
    }
  }
  context.RestoreState();
}

void Ctrl::DrawAll(IGraphicsContext& context) { DrawChildren(context, 0, kDepthHighest); }

bool Ctrl::SetParent(Ctrl* parent) {
  if (!parent) {
    // Must come before the parent pointer is cleared: ForgetSubtree finds the root by climbing
    // through m_parent.
    ForgetSubtree();
    m_parent = nullptr;
    return true;
  }
  // Leaving the old parent may drop the last reference to this control, so one is held until the
  // new parent has it in its list.
  Retain();
  if (m_parent) m_parent->RemoveChild(this);
  m_parent = parent;
  const bool added = parent->AddChild(this);
  Release();
  return added;
}

// The parent is set before the frame, because SetFrame works out the absolute position from the
// parent's. The result is true even when the parent did not take the control.
bool Ctrl::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  m_id = id;
  SetParent(parent);
  SetFrame(rect);
  m_listener = listener;
  return true;
}

bool Ctrl::HasMouseCapture() { return g_capture == this; }

// Each level adds its own position, so the area reaches the parent in the parent's coordinates:
// (2,3) in a control at (10,5) goes up as (12,8). `source` stays the control that asked first.
// Without a parent nothing happens.
void Ctrl::InvalidateRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Ctrl* source) {
  if (m_parent) m_parent->InvalidateRect(Sum(x, m_position.x), Sum(y, m_position.y), w, h, source ? source : this);
}

void Ctrl::InvalidateArea(const SRect& rect, Ctrl* source) {
  InvalidateRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, source ? source : this);
}

void Ctrl::Invalidate() {
  if (m_parent) m_parent->InvalidateArea(GetFrame(), this);
}

void Ctrl::SetEnabled(bool enabled) { SetFlagBits(kCtrlEnabled, enabled); }

void Ctrl::SetVisible(bool visible) {
  if (IsVisible() == visible) return;
  // The flag changes before the repaint request, so that the parent paints the new state: a
  // control just hidden is already skipped by Draw.
  SetFlagBits(kCtrlVisible, visible);
  Invalidate();
}

void Ctrl::SetStateFlag(bool on) { SetFlagBits(kCtrlReportsMouseOver, on); }

bool Ctrl::GetBoolValue() { return false; }
float Ctrl::GetFloatValue() { return 0.0f; }
double Ctrl::GetDoubleValue() { return 0.0; }
std::int32_t Ctrl::GetIntValue() { return 0; }
const char* Ctrl::GetStringValue() { return nullptr; }
void Ctrl::SetStringValue(VString*) {}

// Passes the value to the setter for its type; a null value or another type changes nothing. The
// setters here are empty, except that SetDoubleValue narrows to float and calls SetFloatValue, so
// a widget that overrides only the float setter also receives doubles.
void Ctrl::SetValue(VValue* value) {
  if (!value) return;
  switch (value->GetType()) {
    case VValue::kBool:
      SetBoolValue(value->GetBool());
      break;
    case VValue::kInt:
      SetIntValue(value->GetInt());
      break;
    case VValue::kDouble:
      SetDoubleValue(value->GetDouble());
      break;
    default:
      break;
  }
}

void Ctrl::SetIntValue(std::int32_t) {}
void Ctrl::SetBoolValue(bool) {}
void Ctrl::SetDoubleValue(double value) { SetFloatValue(static_cast<float>(value)); }
void Ctrl::SetFloatValue(float) {}

// Hands the report up the tree, keeping the control where it began as the source.
void Ctrl::ReportMouseOver(Ctrl* source) {
  if (m_parent) m_parent->ReportMouseOver(source ? source : this);
}

void Ctrl::GetMousePosition(SPoint& out, Ctrl* control) {
  if (m_parent) {
    m_parent->GetMousePosition(out, control ? control : this);
  } else {
    out = {0, 0};
  }
}

void Ctrl::SetHighlighted(bool highlighted) {
  // A style has to allow highlighting; a control without any style may be highlighted.
  if (m_style && !m_style->HasFlag(kStyleHighlight)) return;
  if (IsHighlighted() == highlighted) return;
  SetFlagBits(kCtrlHighlighted, highlighted);
  Invalidate();
}

// Passes from parent to parent with the first caller as target, whereas StartTimer goes straight
// to the root. Both give false for a control that is not in a tree with a root.
bool Ctrl::StopTimer(std::int32_t id, Ctrl* target) {
  return m_parent ? m_parent->StopTimer(id, target ? target : this) : false;
}

bool Ctrl::StartTimer(std::int32_t id, std::int32_t intervalMs, Ctrl* target) {
  CtrlRoot* root = GetRoot();
  return root ? root->StartTimer(id, intervalMs, target ? target : this) : false;
}

bool Ctrl::OnTimer(std::int32_t) { return false; }
void Ctrl::UpdateLayout() {}
bool Ctrl::OnKeyDown(std::int32_t, std::uint32_t) { return false; }
bool Ctrl::OnKeyUp(std::int32_t, std::uint32_t) { return false; }

// Climbs to the topmost control and returns it only if its record is exactly CtrlRoot's. A tree
// that is not yet attached to a window therefore gives null, which callers must expect.
CtrlRoot* Ctrl::GetRoot() {
  Ctrl* top = this;
  while (top->m_parent) top = top->m_parent;
  return top->GetClass() == CtrlRoot::StaticClass() ? static_cast<CtrlRoot*>(top) : nullptr;
}

// `point` is relative to the control's own corner. A function in the style replaces the rectangle
// test, but a disabled control is never hit. The far edges count as inside: with a width of 50, x
// = 50 still hits and 51 does not.
bool Ctrl::HitTest(const SPoint& point) {
  if (!IsEnabled()) return false;
  if (m_style && m_style->GetHitTestFunction()) return m_style->GetHitTestFunction()(this, point);
  return point.x >= 0 && point.x <= m_size.width && point.y >= 0 && point.y <= m_size.height;
}

void Ctrl::SetLock(VCriticalSection* lock) {
  // Retained before the old one is released, so setting the same lock again cannot destroy it in
  // between. SetStyle and SetCaptureCtrl keep the same order.
  if (lock) lock->Retain();
  if (m_lock) m_lock->Release();
  m_lock = lock;
}

VCriticalSection* Ctrl::GetLock() { return m_lock; }
VFoundation::VObjectArrayTmpl<Ctrl>* Ctrl::GetChildren() { return m_children; }
VString& Ctrl::GetText() { return m_text; }

bool Ctrl::SetText(const char* text) {
  m_text.SetString(text);
  return true;
}

bool Ctrl::AcceptsDrop(VObject*, VObject*) { return false; }

bool Ctrl::StartDrag(VObject* source, VObject* data) {
  CtrlRoot* root = GetRoot();
  return root ? root->StartDrag(source, data) : false;
}

// Copies flags, id, name, tag, serial, depth, style and frame. Children, parent, listener, text
// and lock stay as they are in this control. The serial is taken over too, so original and copy
// share one number.
void Ctrl::CopyFrom(Ctrl* other) {
  if (!other || other == this) return;
  m_flags = other->m_flags;
  m_id = other->m_id;
  if (other->m_name) SetName(other->m_name->CString());
  if (other->m_tag) SetTagString(other->m_tag->CString());
  m_serial = other->m_serial;
  m_depth = other->m_depth;
  SetStyle(other->m_style);
  // Goes through SetFrame so that the absolute position follows this control's own parent, not the
  // other's.
  SetFrame(other->m_position.x, other->m_position.y, other->m_size.width, other->m_size.height);
}

void Ctrl::SetStyle(CtrlStyle* style) {
  if (style) style->Retain();
  if (m_style) m_style->Release();
  m_style = style;
}

// Never allocates: an unnamed control hands out the shared empty string, which callers must not
// change.
VString* Ctrl::GetName() const { return m_name ? m_name : VString::EmptyString(); }

void Ctrl::SetName(const char* name) {
  if (!name) return;
  if (!m_name) m_name = new VString();
  m_name->SetString(name);
}

void Ctrl::SetTagString(const char* tag) {
  if (!tag) return;
  if (!m_tag) m_tag = new VString();
  m_tag->SetString(tag);
}

// x and y are relative to the parent. With the parent at the absolute position (100,50), a frame
// at (10,20) gives m_absolute (110,70). The children's cached positions depend on it and are
// renewed at once. No repaint is requested here.
void Ctrl::SetFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  m_position = {x, y};
  m_size = {w, h};
  m_absolute = m_parent ? Offset(m_parent->m_absolute, x, y) : m_position;
  UpdateAbsolutePositions();
}

void Ctrl::MoveBy(std::int32_t dx, std::int32_t dy) {
  SetFrame(Sum(m_position.x, dx), Sum(m_position.y, dy), m_size.width, m_size.height);
}

// Adds up the positions along the parent chain instead of reading the cached m_absolute.
SPoint Ctrl::GetAbsolutePosition() const {
  SPoint sum;
  for (const Ctrl* c = this; c; c = c->m_parent) sum = Offset(sum, c->m_position.x, c->m_position.y);
  return sum;
}

// Relies on this control's m_absolute being right already, since every level below is derived from
// it.
void Ctrl::UpdateAbsolutePositions() {
  if (!m_children) return;
  for (std::int32_t i = 0; i < m_children->Count(); ++i) {
    auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
    if (!child) continue;
    child->m_absolute = Offset(m_absolute, child->m_position.x, child->m_position.y);
    child->UpdateAbsolutePositions();
  }
}

void Ctrl::MoveChildrenBy(std::int32_t dx, std::int32_t dy) {
  if (!m_children) return;
  for (std::int32_t i = 0; i < m_children->Count(); ++i)
    if (auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i))) child->MoveBy(dx, dy);
}

// Only enters the child in the list and leaves its parent pointer alone; SetParent is the call
// that sets both. A null child or one already listed gives false.
bool Ctrl::AddChild(Ctrl* child) {
  if (!child) return false;
  if (!m_children) m_children = new VFoundation::VObjectArrayTmpl<Ctrl>();
  VCriticalSectionLock lock(m_children->GetLock());
  if (m_children->IndexOfObject(child) >= 0) return false;
  return m_children->AddObject(child);
}

// A null child or a control without a list counts as removed and gives true; a child that is not
// in the list gives false.
bool Ctrl::RemoveChild(Ctrl* child) {
  if (!child || !m_children) return true;
  // The list's reference may be the last one, and the child is still needed after it has left the
  // list.
  child->Retain();
  bool removed = false;
  {
    VCriticalSectionLock lock(m_children->GetLock());
    const std::int32_t index = m_children->IndexOfObject(child);
    if (index >= 0) {
      removed = m_children->RemoveObjectAtIndex(index);
      // The root is told while this control is still linked to it. SetParent(nullptr) then makes
      // it forget the child's descendants before the link is cut.
      if (CtrlRoot* root = GetRoot()) root->ForgetCtrl(child);
      child->SetParent(nullptr);
    }
  }
  child->Release();
  return removed;
}

bool Ctrl::RemoveAllChildren() {
  if (!m_children || m_children->Count() == 0) return true;
  VCriticalSectionLock lock(m_children->GetLock());
  CtrlRoot* root = GetRoot();
  for (std::int32_t i = m_children->Count() - 1; i >= 0; --i) {
    auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
    if (!child) continue;
    if (child == g_focus) {
      // Asked for before the child loses its parent, because Invalidate does nothing without one.
      child->Invalidate();
      g_focus = nullptr;
      // Gives back the focus reference; the list still holds its own until RemoveAllObjects below,
      // so the child can be used for the rest of the pass.
      child->Release();
    }
    if (child == g_capture) {
      g_capture = nullptr;
      child->Release();
    }
    // The root must not keep pointing at a child that is about to go (hover, highlight).
    if (root && root != child) root->ForgetCtrl(child);
    child->SetParent(nullptr);
  }
  m_children->RemoveAllObjects();
  return true;
}

void Ctrl::RemoveChildren(VFoundation::VObjectContainer* children) {
  if (!children) return;
  VCriticalSectionLock lock(children->GetLock());
  // Runs backwards, so that if the container is this control's own list, each removal shifts only
  // entries already dealt with.
  for (std::int32_t i = children->Count() - 1; i >= 0; --i) RemoveChild(static_cast<Ctrl*>(children->ObjectAtIndex(i)));
}

// Makes the root drop its pointers to all descendants, deepest first; this control itself is left
// to the caller. It needs the parent chain intact, as it gets the root from GetRoot.
void Ctrl::ForgetSubtree() {
  if (!m_children) return;
  CtrlRoot* root = GetRoot();
  if (!root) return;
  for (std::int32_t i = m_children->Count() - 1; i >= 0; --i) {
    auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
    if (!child) continue;
    child->ForgetSubtree();
    root->ForgetCtrl(child);
  }
}

// Compares each child before searching below it, so the first match in list order wins. The
// control's own name is not compared.
Ctrl* Ctrl::FindChildByName(const char* name, bool recursive) {
  if (!name || !m_children) return nullptr;
  for (std::int32_t i = 0; i < m_children->Count(); ++i) {
    auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
    if (!child) continue;
    if (child->m_name && child->m_name->IsEqualToCString(name)) return child;
    if (recursive)
      if (Ctrl* found = child->FindChildByName(name, true)) return found;
  }
  return nullptr;
}

// Looks at direct children only. `index` may be null and is left untouched when nothing is found.
Ctrl* Ctrl::FindChildById(std::int32_t id, std::int32_t* index) {
  if (!m_children) return nullptr;
  for (std::int32_t i = 0; i < m_children->Count(); ++i) {
    auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
    if (child && child->m_id == id) {
      if (index) *index = i;
      return child;
    }
  }
  return nullptr;
}

// Picks the visible child with the greatest depth under the point. The search runs from the end
// and only a greater depth replaces the find, so of two children with depth 5 at indexes 1 and 3
// the one at 3 wins, the one Draw paints later. A child of depth 0 is never found.
Ctrl* Ctrl::ChildAt(const SPoint& point) {
  if (!m_children) return nullptr;
  Ctrl* best = nullptr;
  std::int32_t bestDepth = 0;
  for (std::int32_t i = m_children->Count() - 1; i >= 0; --i) {
    auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
    if (!child || !child->IsVisible()) continue;
    // HitTest expects a point relative to the child: (30,40) over a child at (10,15) becomes
    // (20,25).
    const SPoint inside{point.x - child->m_position.x, point.y - child->m_position.y};
    if (child->m_depth > bestDepth && child->HitTest(inside)) {
      best = child;
      bestDepth = child->m_depth;
    }
  }
  return best;
}

void Ctrl::SortChildrenByDepth() {
  if (!m_children) return;
  VCriticalSection* lock = m_children->GetLock();
  // Sorts even when the lock stays busy for 10 ms.
  const bool locked = lock && lock->TryLock(10);
  for (std::int32_t i = 0; i < m_children->Count(); ++i)
    if (auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i))) child->SortChildrenByDepth();
  m_children->Sort(&CompareDepth);
  if (locked) lock->Unlock();
}

void Ctrl::SetChildrenEnabled(bool enabled) {
  if (!m_children) return;
  VCriticalSectionLock lock(m_children->GetLock());
  for (std::int32_t i = 0; i < m_children->Count(); ++i)
    if (auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i))) child->SetEnabled(enabled);
}

void Ctrl::SetFlagBits(std::uint32_t bits, bool on) {
  if (on) {
    m_flags |= bits;
  } else {
    m_flags &= ~bits;
  }
}

void Ctrl::SendEvent(std::int32_t type, std::int32_t value) {
  if (m_listener) m_listener->OnEvent(GetSharedEvent(this, type, value));
}

void Ctrl::SendEventAt(std::int32_t type, std::int32_t value, const SPoint& point) {
  if (!m_listener) return;
  // The event is completed with the point before the listener sees it.
  CtrlEvent* event = GetSharedEvent(this, type, value);
  event->x = point.x;
  event->y = point.y;
  m_listener->OnEvent(event);
}

void SetFocusCtrl(Ctrl* control) {
  if (control == g_focus) return;
  if (Ctrl* old = g_focus) {
    old->Invalidate();
    // Cleared before the release, so that if the old control is destroyed by it, nobody can find
    // it through GetFocusCtrl.
    g_focus = nullptr;
    old->Release();
  }
  if (!control) return;
  control->Retain();
  // Set before the event goes out, so a listener that asks for the focus already gets the new
  // control. The one losing the focus gets a repaint but no event.
  g_focus = control;
  if (ICtrlListener* listener = control->GetListener())
    listener->OnEvent(GetSharedEvent(control, kEventFocusGained, 0));
  control->Invalidate();
}

Ctrl* GetFocusCtrl() { return g_focus; }

void SetCaptureCtrl(Ctrl* control) {
  if (control) control->Retain();
  if (g_capture) g_capture->Release();
  g_capture = control;
}

Ctrl* GetCaptureCtrl() { return g_capture; }

// Made on the first call and kept until FinalizeCtrlClass. Callers get no reference of their own
// and must not release it.
VFont* GetDefaultFont() {
  if (!g_defaultFont) {
    g_defaultFont = new VFont();
    // The face at its own width, as the rest of the product draws its text: the width
    // the font would otherwise ask for (5 of 14) squeezes this system's face (Liberation
    // Sans for "Arial") far more than it squeezed the original one.
    g_defaultFont->Create(14, 0);
  }
  return g_defaultFont;
}

// The far edges belong to the rectangle, as in HitTest.
bool PointInRect(const SPoint& point, const SRect& rect) {
  return point.x >= rect.origin.x && point.x <= rect.origin.x + rect.size.width && point.y >= rect.origin.y &&
         point.y <= rect.origin.y + rect.size.height;
}

// Rectangles that merely touch count as overlapping: one covering x from 0 to 10 and one starting
// at 10 do. In painting this at worst draws a neighbour that did not need it.
bool RectsOverlap(const SRect& a, const SRect& b) {
  return a.origin.x <= b.origin.x + b.size.width && b.origin.x <= a.origin.x + a.size.width &&
         a.origin.y <= b.origin.y + b.size.height && b.origin.y <= a.origin.y + a.size.height;
}

}  // namespace VCtrl
