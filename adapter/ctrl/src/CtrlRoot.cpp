/*
 * Connects a platform window to a tree of controls. WindowProcedure finds the root from the
 * window, HandleMessage guards against exceptions, and HandleMessageUnguarded turns messages into
 * calls such as OnLeftButtonDown, which pick the capturing control or the one under the pointer
 * and climb towards the root until one takes the event. The root also paints through a memory
 * bitmap, carries drags between controls and runs their timers. New timers wait in m_pending until
 * the tick timer moves them to m_running, so StartTick must have run before they can fire.
 */
#include "CtrlRoot.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "AlertMessage.h"
#include "HeldObject.h"
#include "VApplication.h"
#include "VCriticalSectionLock.h"
#include "VException.h"
#include "VImage.h"
#include "VLog.h"
#include "VMouseCursor.h"
#include "VXMLFile.h"
#include "win/cursor.h"
#include "win/dragdrop.h"
#include "win/input.h"
#include "win/message.h"
#include "win/window.h"

namespace VCtrl {

using VFoundation::VCriticalSectionLock;
using VFoundation::VLog;

namespace {

VFoundation::VClassSlot g_rootRecord{nullptr};
VFoundation::VClassSlot g_timerRecord{nullptr};
VFoundation::VObjectArrayTmpl<CtrlRoot::TimerInfo>* g_timerPool = nullptr;
// Window timer identifiers are never reused, so a late WM_TIMER of a stopped timer can
// never reach the next timer; they stay in the range "%i" prints.
std::int32_t g_nextWindowTimer = 1;
// One flag for the process, matching the cursor's display count, which is not kept per root.
bool g_cursorHidden = false;
bool g_accumulateFirst = false;
bool g_accumulateSecond = false;

VObject* MakeRoot(VClass*) { return new (std::nothrow) CtrlRoot(); }
VObject* MakeTimerInfo(VClass*) { return CtrlRoot::TimerInfo::Make(); }

void InitializeTimerClass(VClass*) { g_timerPool = new VFoundation::VObjectArrayTmpl<CtrlRoot::TimerInfo>(); }

void FinalizeTimerClass(VClass*) {
  // Pooled records have inPool set, so Release lets them go for good instead of putting them back
  // in the pool that is being torn down.
  if (g_timerPool) g_timerPool->Release();
  g_timerPool = nullptr;
}

const char* NameOfExecutable() { return VApplication::GetExecutableName()->CString(); }

SPoint PointOf(win::LPARAM lParam) { return {win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

SPoint Minus(const SPoint& a, const SPoint& b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

CtrlRoot::TimerInfo::TimerInfo() : VObject(TimerInfo::StaticClass()) {}

CtrlRoot::TimerInfo::~TimerInfo() { DropTarget(); }

void CtrlRoot::TimerInfo::DropTarget() {
  // The root's own tick holds no reference on it, or the root could never go.
  if (target && target != root) target->Release();
  target = nullptr;
}

VClass* CtrlRoot::TimerInfo::StaticClass() {
  return VClass::Obtain(g_timerRecord, {"TimerInfo", &VObject::StaticClass, &MakeTimerInfo, &InitializeTimerClass,
                                        &FinalizeTimerClass, sizeof(TimerInfo)});
}

CtrlRoot::TimerInfo* CtrlRoot::TimerInfo::Make() {
  // Obtaining the class first makes sure its initializer has created the pool.
  StaticClass();
  if (g_timerPool && g_timerPool->Count() > 0) {
    auto* record = static_cast<TimerInfo*>(g_timerPool->ObjectAtIndex(g_timerPool->Count() - 1));
    // The record needs a reference of its own before the pool drops its one, or the removal would
    // destroy it.
    record->VObject::Retain();
    g_timerPool->RemoveObjectAtIndex(g_timerPool->Count() - 1);
    record->inPool = false;
    return record;
  }
  return new (std::nothrow) TimerInfo();
}

// The last release puts the record into the pool instead of destroying it. The count is 1 on
// entry, the pool's reference makes it 2, and the base Release brings it back to 1, held by the
// pool. Without a pool the record is simply destroyed.
std::int32_t CtrlRoot::TimerInfo::Release() {
  if (RetainCount() == 1 && !inPool && g_timerPool) {
    g_timerPool->AddObject(this);
    DropTarget();
    // Cleared only after DropTarget, which compares the target with the root to decide whether
    // there is a reference to give back.
    root = nullptr;
    windowTimer = 0;
    inPool = true;
  }
  return VObject::Release();
}

CtrlRoot::CtrlRoot(VImage* background, win::HWND window)
    : Ctrl(CtrlRoot::StaticClass(), nullptr), m_window(window), m_background(background) {
  m_depth = 0;
  m_flags |= kCtrlReportsMouseOver;
  if (m_background) m_background->Retain();
}

// The focus and capture controls are shared by all roots, so they are cleared only if they belong
// to this one. StopAllTimers covers just the running timers, so the waiting ones are dropped
// separately, which also releases their targets.
CtrlRoot::~CtrlRoot() {
  EndDrag();
  RemoveAllChildren();
  Ctrl* focus = GetFocusCtrl();
  if (focus && focus->GetRoot() == this) SetFocusCtrl(nullptr);
  Ctrl* capture = GetCaptureCtrl();
  if (capture && capture->GetRoot() == this) SetCaptureCtrl(nullptr);
  Invalidate();
  StopAllTimers();
  m_pending.RemoveAllObjects();
  if (m_bitmap) win::DeleteObject(m_bitmap);
  if (m_background) m_background->Release();
}

VClass* CtrlRoot::StaticClass() {
  return VClass::Obtain(g_rootRecord, {"CtrlRoot", &Ctrl::StaticClass, &MakeRoot, nullptr, nullptr, sizeof(CtrlRoot)});
}

std::uint32_t CtrlRoot::Modifiers() const {
  std::uint32_t modifiers = 0;
  // A negative key state means the key is down. Alt, the Windows key and the mouse buttons come
  // from flags that the message handler keeps, so they are as recent as the last message handled.
  if (win::GetKeyState(win::VK_SHIFT) < 0) modifiers |= kModShift;
  if (win::GetKeyState(win::VK_CONTROL) < 0) modifiers |= kModControl;
  if (m_altHeld) modifiers |= kModAlt;
  if (m_windowsHeld) modifiers |= kModWindows;
  if (m_leftHeld) modifiers |= kModLeftButton;
  if (m_rightHeld) modifiers |= kModRightButton;
  return modifiers;
}

// Walks down from the root, turning the point into each control's own coordinates on the way. With
// the root at (0, 0) and a panel at (10, 20), the window point (35, 50) is looked up in the panel
// as (25, 30). The walk stops at a disabled child, so its parent is the hit; with no child there,
// the root itself is returned.
Ctrl* CtrlRoot::FindCtrlAt(const SPoint& windowPoint) {
  Ctrl* current = this;
  SPoint point = windowPoint;
  while (current->GetChildren()) {
    point = Minus(point, current->GetPosition());
    Ctrl* child = current->ChildAt(point);
    if (!child || !child->IsEnabled()) break;
    current = child;
  }
  return current;
}

// Offers the event to the hit control and then to its parents until one takes it; the kind selects
// the handler. The root is left out of the climb, as its own handlers are what lead here. If
// nobody takes the event, the root's listener gets it with window coordinates and the modifiers in
// value.
bool CtrlRoot::DispatchButton(std::int32_t kind, Ctrl* hit, const SPoint& windowPoint, std::uint32_t modifiers) {
  if (!hit) hit = this;
  // A handler may remove or release the hit control, so it is kept alive until the dispatch is
  // over.
  HeldObject held(hit);
  bool taken = false;
  for (Ctrl* c = hit; c && c != this; c = c->GetParent()) {
    const SPoint local = Minus(windowPoint, c->GetAbsolutePosition());
    switch (kind) {
      case kEventLeftButtonDown:
        taken = c->OnLeftButtonDown(local, modifiers);
        break;
      case kEventLeftButtonUp:
        taken = c->OnLeftButtonUp(local, modifiers);
        break;
      case kEventDoubleClick:
        taken = c->OnDoubleClick(local, modifiers);
        break;
      case kEventRightButtonDown:
        taken = c->OnRightButtonDown(local, modifiers);
        break;
      default:
        taken = c->OnRightButtonUp(local, modifiers);
        break;
    }
    if (taken) {
      // Only a press moves the focus, and it goes to the control that took the press, which may be
      // a parent of the one under the pointer.
      if (kind == kEventLeftButtonDown || kind == kEventRightButtonDown) SetFocusCtrl(c);
      break;
    }
  }
  if (!taken && GetListener()) {
    m_event.type = kind;
    m_event.source = this;
    m_event.x = windowPoint.x;
    m_event.y = windowPoint.y;
    m_event.value = static_cast<std::int32_t>(modifiers);
    m_event.reserved = 0;
    GetListener()->OnEvent(&m_event);
  }
  return taken;
}

bool CtrlRoot::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return false;
  Ctrl* capture = GetCaptureCtrl();
  // A capturing control gets the event wherever the pointer is, with no climb to its parents and
  // no fallback to the root's listener.
  if (capture && capture != this)
    return capture->OnLeftButtonDown(Minus(point, capture->GetAbsolutePosition()), modifiers);
  return DispatchButton(kEventLeftButtonDown, FindCtrlAt(point), point, modifiers);
}

bool CtrlRoot::OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return false;
  Ctrl* capture = GetCaptureCtrl();
  if (capture && capture != this)
    return capture->OnLeftButtonUp(Minus(point, capture->GetAbsolutePosition()), modifiers);
  Ctrl* hit = FindCtrlAt(point);
  // During a drag the release is a drop. A control that accepts gets the data and the release goes
  // no further; otherwise the drag ends and the release is dispatched as usual.
  if (m_dragSource && m_dragData) {
    const bool accepted = hit->AcceptsDrop(m_dragSource, m_dragData);
    if (accepted) {
      HeldObject heldHit(hit);
      // EndDrag gives up the root's reference on the data, so it is held here until the drop is
      // done. The drag ends before the drop handler runs, which leaves that handler free to start
      // another.
      HeldObject heldData(m_dragData);
      VObject* data = m_dragData;
      EndDrag();
      hit->OnDropFiles(Minus(point, hit->GetAbsolutePosition()), modifiers, data);
      return true;
    }
    EndDrag();
  }
  return DispatchButton(kEventLeftButtonUp, hit, point, modifiers);
}

bool CtrlRoot::OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return false;
  Ctrl* capture = GetCaptureCtrl();
  if (capture && capture != this) return capture->OnRightButtonDown(point, modifiers);
  return DispatchButton(kEventRightButtonDown, FindCtrlAt(point), point, modifiers);
}

bool CtrlRoot::OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return false;
  Ctrl* capture = GetCaptureCtrl();
  if (capture && capture != this) return capture->OnRightButtonUp(point, modifiers);
  return DispatchButton(kEventRightButtonUp, FindCtrlAt(point), point, modifiers);
}

bool CtrlRoot::OnDoubleClick(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return false;
  return DispatchButton(kEventDoubleClick, FindCtrlAt(point), point, modifiers);
}

bool CtrlRoot::OnMouseMove(const SPoint& point, std::uint32_t modifiers) {
  Ctrl* capture = GetCaptureCtrl();
  if (capture && capture != this) return capture->OnMouseMove(Minus(point, capture->GetAbsolutePosition()), modifiers);
  // While something is dragged, controls get neither hover nor move calls.
  if (m_dragSource) return EndHover();
  Ctrl* hit = FindCtrlAt(point);
  bool taken = false;
  // Looks for the nearest control upwards that accepts the pointer's entry. The climb stops at the
  // control already hovered, so that one is not entered again while the pointer stays on it or on
  // its children.
  for (Ctrl* c = hit; c && c != this && c != m_hovered; c = c->GetParent()) {
    if (!c->OnMouseEnter()) continue;
    Ctrl* previous = m_hovered;
    // The new control is recorded before the old one is told to leave, so a query made in
    // OnMouseLeave sees the current state.
    m_hovered = c;
    if (previous) previous->OnMouseLeave();
    // The highlight follows the hovered control but is given only to one whose style asks for it;
    // moving to a control without that flag just removes the old highlight.
    if (c != m_highlighted) {
      if (m_highlighted) m_highlighted->SetHighlighted(false);
      m_highlighted = nullptr;
      if (c->GetStyle() && c->GetStyle()->HasFlag(kStyleHighlight)) {
        m_highlighted = c;
        c->SetHighlighted(true);
      }
    }
    taken = true;
    break;
  }
  // The move itself is offered separately from the entry, starting again at the hit control, so a
  // control may take moves without ever accepting the hover.
  for (Ctrl* c = hit; c && c != this; c = c->GetParent()) {
    if (c->OnMouseMove(Minus(point, c->GetAbsolutePosition()), modifiers)) {
      taken = true;
      break;
    }
  }
  if (taken) return true;
  VFoundation::VMouseCursor::SetCurrent(VFoundation::VMouseCursor::CursorOfType(0));
  return EndHover();
}

bool CtrlRoot::EndHover() {
  Ctrl* highlighted = m_highlighted;
  Ctrl* hovered = m_hovered;
  // Both fields are cleared before the calls, so a handler that leads back here finds nothing left
  // to end.
  m_highlighted = nullptr;
  m_hovered = nullptr;
  if (highlighted) highlighted->SetHighlighted(false);
  if (hovered) hovered->OnMouseLeave();
  return false;
}

bool CtrlRoot::OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) {
  if (!IsEnabled()) return false;
  Ctrl* capture = GetCaptureCtrl();
  if (capture && capture != this)
    return capture->OnMouseWheel(Minus(point, capture->GetAbsolutePosition()), delta, modifiers);
  return BubbleWheel(FindCtrlAt(point), point, delta, modifiers);
}

// Like the button climb, but an event nobody takes ends here with false and is not passed to the
// root's listener.
bool CtrlRoot::BubbleWheel(Ctrl* start, const SPoint& windowPoint, float delta, std::uint32_t modifiers) {
  for (Ctrl* c = start; c && c != this; c = c->GetParent())
    if (c->OnMouseWheel(Minus(windowPoint, c->GetAbsolutePosition()), delta, modifiers)) return true;
  return false;
}

bool CtrlRoot::OnDropFiles(const SPoint& point, std::uint32_t modifiers, VObject* object) {
  if (!IsEnabled()) return false;
  return BubbleDrop(FindCtrlAt(point), point, modifiers, object);
}

bool CtrlRoot::BubbleDrop(Ctrl* start, const SPoint& windowPoint, std::uint32_t modifiers, VObject* object) {
  for (Ctrl* c = start; c && c != this; c = c->GetParent())
    if (c->OnDropFiles(Minus(windowPoint, c->GetAbsolutePosition()), modifiers, object)) return true;
  return false;
}

void CtrlRoot::DrawContent(IGraphicsContext& context) {
  const SRect area = context.GetUpdateArea();
  // An empty update area stands for the whole root.
  if (area.size.width <= 0 || area.size.height <= 0) {
    if (m_background) {
      context.DrawImage(m_background, 0, 0);
    } else {
      context.FillRect(0, 0, m_size.width, m_size.height, m_backgroundColour);
      context.FrameRect(0, 0, m_size.width, m_size.height, m_frameColour);
    }
  } else if (m_background) {
    // Limits the copied part to what the image covers. For an image of 200 by 100 and an area of
    // 100 by 100 at (150, 50), this copies 50 by 50; an area beyond the image gives 0 and not a
    // negative size. Source and destination use the same origin, so the image stays in place under
    // partial updates.
    const std::int32_t w = std::max(0, std::min(area.size.width, m_background->GetWidth() - area.origin.x));
    const std::int32_t h = std::max(0, std::min(area.size.height, m_background->GetHeight() - area.origin.y));
    context.DrawImage(m_background, area.origin.x, area.origin.y, w, h, area.origin.x, area.origin.y, w, h);
  } else {
    context.SaveState();
    context.ClipRect(area.origin.x, area.origin.y, area.size.width, area.size.height);
    context.FillRect(area, m_backgroundColour);
    // The clip applies to the background only and is undone before the children are drawn.
    context.RestoreState();
  }
  context.SetFont(GetDefaultFont());
  Draw(context, 0, kDepthHighest);
}

void CtrlRoot::InvalidateRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Ctrl*) {
  if (!m_window) return;
  // Controls from forms may lie anywhere in the coordinate range: the far edges stop at it.
  auto edge = [](std::int32_t from, std::int32_t size) {
    // The sum is made in 64 bits so that it cannot overflow before the clamp. The extra 1 widens
    // the area by a pixel: x = 10 and a width of 50 give a right edge of 61.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{from} + size + 1, INT32_MIN, INT32_MAX));
  };
  const win::RECT rect{x, y, edge(x, w), edge(y, h)};
  win::InvalidateRect(m_window, &rect, win::FALSE);
}

void CtrlRoot::Invalidate() {
  const SRect rect = GetAbsoluteRect();
  InvalidateRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, this);
}

void CtrlRoot::ReportMouseOver(Ctrl*) {}

void CtrlRoot::GetMousePosition(SPoint& out, Ctrl* control) {
  // Answers with the point of the last button press, not the pointer's present place, relative to
  // the control if one is given.
  out = control ? Minus(m_press, control->GetAbsolutePosition()) : m_press;
}

bool CtrlRoot::StartTimer(std::int32_t id, std::int32_t intervalMs, Ctrl* target) {
  return AddTimer(id, intervalMs, target ? target : this, false);
}

// Starts a timer known by its id and target together. An earlier one with the same pair is stopped
// first, so there is never a duplicate. An immediate timer goes straight to the window; others
// wait in m_pending for the tick. Where both locks are needed, the timer lock is taken before the
// pending one, here as in OnTimer, and that order must be kept to avoid a deadlock.
bool CtrlRoot::AddTimer(std::int32_t id, std::int32_t intervalMs, Ctrl* target, bool immediate) {
  if (!target) return false;
  StopTimer(id, target);
  VCriticalSectionLock lock(&m_timerLock);
  TimerInfo* timer = TimerInfo::Make();
  if (!timer) return false;
  timer->root = this;
  // The record keeps its target alive until DropTarget gives the reference back; the root is the
  // exception on both sides.
  if (target != this) target->Retain();
  timer->target = target;
  timer->id = id;
  timer->interval = intervalMs / 1000.0;
  if (immediate) {
    RegisterWithWindow(timer);
    m_running.AddObject(timer);
  } else if (id != 0) {
    VCriticalSectionLock pendingLock(m_pending.GetLock());
    m_pending.AddObject(timer);
  }
  // The list that took the record holds it now. If none did, as for id 0 without immediate, this
  // returns the record to the pool.
  timer->Release();
  return true;
}

void CtrlRoot::RegisterWithWindow(TimerInfo* timer) {
  timer->windowTimer = static_cast<win::UINT_PTR>(g_nextWindowTimer++);
  if (g_nextWindowTimer <= 0) g_nextWindowTimer = 1;
  // Without a window the timer only gets its identifier; AttachWindow sets it on the window later.
  if (timer->root && timer->root->m_window)
    win::SetTimer(timer->root->m_window, timer->windowTimer, static_cast<win::UINT>(timer->interval * 1000.0), nullptr);
}

bool CtrlRoot::RemovePending(std::int32_t id, Ctrl* target) {
  VCriticalSectionLock lock(m_pending.GetLock());
  for (std::int32_t i = 0; i < m_pending.Count(); ++i) {
    auto* timer = static_cast<TimerInfo*>(m_pending.ObjectAtIndex(i));
    if (timer && timer->target == target && timer->id == id) return m_pending.RemoveObjectAtIndex(i);
  }
  return false;
}

// Reports true even if no such timer exists, so callers can stop one without knowing whether it
// runs. A null target means the root, as in StartTimer.
bool CtrlRoot::StopTimer(std::int32_t id, Ctrl* target) {
  if (!target) target = this;
  // A timer still waiting for the tick is dropped too, or it would start after its stop.
  RemovePending(id, target);
  VCriticalSectionLock lock(&m_timerLock);
  for (std::int32_t i = 0; i < m_running.Count(); ++i) {
    auto* timer = static_cast<TimerInfo*>(m_running.ObjectAtIndex(i));
    if (timer && timer->target == target && timer->id == id) {
      // Done while the record is still listed, as removing it may send it to the pool, which
      // resets its window identifier.
      if (m_window) win::KillTimer(m_window, timer->windowTimer);
      m_running.RemoveObjectAtIndex(i);
      break;
    }
  }
  return true;
}

void CtrlRoot::StopAllTimers() {
  VCriticalSectionLock lock(&m_timerLock);
  for (std::int32_t i = 0; i < m_running.Count(); ++i) {
    auto* timer = static_cast<TimerInfo*>(m_running.ObjectAtIndex(i));
    if (timer && m_window) win::KillTimer(m_window, timer->windowTimer);
  }
  m_running.RemoveAllObjects();
}

// Searches by the window's identifier, not by the id the control chose, since several controls may
// use the same id. Callers hold the timer lock.
CtrlRoot::TimerInfo* CtrlRoot::FindRunning(std::int32_t identifier) const {
  for (std::int32_t i = 0; i < m_running.Count(); ++i) {
    auto* timer = static_cast<TimerInfo*>(m_running.ObjectAtIndex(i));
    if (timer && timer->windowTimer == static_cast<win::UINT_PTR>(identifier)) return timer;
  }
  return nullptr;
}

// Handles one firing. The tick moves the waiting timers into the running list; for another timer
// its target is called, and a false answer stops it. A firing with no usable timer behind it is
// killed at the window so that it does not come again.
bool CtrlRoot::OnTimer(std::int32_t identifier) {
  // If another thread holds the lock, this firing is skipped without waiting. True keeps the
  // timer, so the next interval tries again.
  if (!m_timerLock.TryLock(0)) return true;
  bool handled = false;
  TimerInfo* timer = FindRunning(identifier);
  if (timer) {
    // The handler may stop its own timer, which takes the record off the list, so a reference is
    // held until the end.
    timer->VObject::Retain();
    if (timer->id == kTickTimerId) {
      VCriticalSectionLock pendingLock(m_pending.GetLock());
      for (std::int32_t i = 0; i < m_pending.Count(); ++i) {
        auto* waiting = static_cast<TimerInfo*>(m_pending.ObjectAtIndex(i));
        if (!waiting) continue;
        RegisterWithWindow(waiting);
        m_running.AddObject(waiting);
      }
      m_pending.RemoveAllObjects();
      handled = true;
    } else if (Ctrl* target = timer->target) {
      handled = true;
      HeldObject heldTarget(target);
      try {
        // StopTimer takes the timer lock again on this thread, as does a handler that starts or
        // stops timers, so the lock has to be re-entrant. A false answer also cancels a timer the
        // handler has just restarted under the same id, because the pending list is searched too.
        if (!target->OnTimer(timer->id)) StopTimer(timer->id, target);
      } catch (...) {
        // A failing widget must not stop the other timers; its own keeps running.
        VLog::Log("TIMER Exception: timerID: %i\n", identifier);
      }
    } else {
      // A record without a target has nobody to call, so it is dropped, and handled stays false to
      // have its window timer killed below.
      m_running.RemoveObject(timer);
    }
    timer->Release();
  }
  m_timerLock.Unlock();
  if (!timer) VLog::Log("TIMER NOT FOUND: timerID: %i\n", identifier);
  if (!handled && m_window) win::KillTimer(m_window, static_cast<win::UINT_PTR>(identifier));
  return handled;
}

// The tick must be immediate: a timer in the pending list is started only by the tick, so it could
// never start itself.
void CtrlRoot::StartTick() { AddTimer(kTickTimerId, kTickIntervalMs, this, true); }

bool CtrlRoot::OnKeyDown(std::int32_t key, std::uint32_t modifiers) {
  // Keys go to the focused control and then up through its parents, wherever the pointer is. The
  // root is left out, and false lets the message handler pass the key on.
  for (Ctrl* c = GetFocusCtrl(); c && c != this; c = c->GetParent())
    if (c->OnKeyDown(key, modifiers)) return true;
  return false;
}

bool CtrlRoot::OnKeyUp(std::int32_t key, std::uint32_t modifiers) {
  for (Ctrl* c = GetFocusCtrl(); c && c != this; c = c->GetParent())
    if (c->OnKeyUp(key, modifiers)) return true;
  return false;
}

bool CtrlRoot::StartDrag(VObject* source, VObject* data) {
  if (!source || !data) return false;
  // The new objects are retained before the old drag is ended, so dragging the same object again
  // cannot destroy it in between.
  source->Retain();
  data->Retain();
  EndDrag();
  m_dragSource = source;
  m_dragData = data;
  // A capturing control would receive the moves and the release itself, and the drop code in
  // OnLeftButtonUp would never be reached.
  SetCaptureCtrl(nullptr);
  return true;
}

void CtrlRoot::EndDrag() {
  VObject* source = m_dragSource;
  VObject* data = m_dragData;
  // The fields are emptied before the releases, as a release may run a destructor that calls back
  // into the root.
  m_dragSource = nullptr;
  m_dragData = nullptr;
  if (source) source->Release();
  if (data) data->Release();
}

bool CtrlRoot::RemoveCtrl(Ctrl* control) {
  // The root's pointers to the control go first, while the control is certain to exist; removing
  // it may be what destroys it.
  ForgetCtrl(control);
  const bool removed = RemoveChild(control);
  Invalidate();
  return removed;
}

// The hovered and highlighted controls are plain pointers without a reference, so they must be
// cleared before the control goes. The control gets no leave call here.
bool CtrlRoot::ForgetCtrl(Ctrl* control) {
  if (!control) return true;
  if (m_hovered == control) m_hovered = nullptr;
  if (m_highlighted == control) m_highlighted = nullptr;
  if (GetCaptureCtrl() == control) SetCaptureCtrl(nullptr);
  if (GetFocusCtrl() == control) SetFocusCtrl(nullptr);
  return true;
}

void CtrlRoot::AttachWindow(win::HWND window) {
  m_window = window;
  if (!window) return;
  win::RECT rect{};
  win::GetWindowRect(window, &rect);
  SetFrame(m_position.x, m_position.y, std::max<std::int32_t>(0, rect.right - rect.left),
           std::max<std::int32_t>(0, rect.bottom - rect.top));
  VCriticalSectionLock lock(&m_timerLock);
  // Timers started before there was a window have identifiers but were never set on one. They are
  // set now under the same identifiers, so OnTimer can find them.
  for (std::int32_t i = 0; i < m_running.Count(); ++i)
    if (auto* timer = static_cast<TimerInfo*>(m_running.ObjectAtIndex(i)))
      win::SetTimer(window, timer->windowTimer, static_cast<win::UINT>(timer->interval * 1000.0), nullptr);
}

bool CtrlRoot::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  file.SerializeImage("imBackground", &m_background);
  return true;
}

bool CtrlRoot::LoadFromXML(VFoundation::VXMLFile* file) {
  if (!file) return false;
  // Everything that refers to the old form is dropped before the new one is read: the registered
  // styles, the hover state, focus and capture. A null file returns earlier and leaves the present
  // form as it is.
  CtrlStyle::ClearRegistry();
  m_hovered = nullptr;
  m_highlighted = nullptr;
  SetFocusCtrl(nullptr);
  SetCaptureCtrl(nullptr);
  // Loading twice must not stack a second copy of the form over the first.
  RemoveAllChildren();
  file->SerializeObject("rootPanel", this);
  Invalidate();
  return true;
}

void CtrlRoot::SetBackgroundImage(VImage* image) {
  // Retained before the old image is released, so setting the same image again does not destroy
  // it. Null removes the background.
  if (image) image->Retain();
  if (m_background) m_background->Release();
  m_background = image;
}

// Both switches must be on for WM_MOUSEMOVE to add up its offsets. They apply to every root in the
// process.
void CtrlRoot::SetDragAccumulation(bool first, bool second) {
  g_accumulateFirst = first;
  g_accumulateSecond = second;
}

void CtrlRoot::HideMouseCursor() {
  // The platform counts hide and show calls, so two hides would need two shows. The flag lets just
  // one through: repeated calls do nothing until the opposite one is made.
  if (g_cursorHidden) return;
  win::ShowCursor(win::FALSE);
  g_cursorHidden = true;
}

void CtrlRoot::ShowMouseCursor() {
  if (!g_cursorHidden) return;
  win::ShowCursor(win::TRUE);
  g_cursorHidden = false;
}

void CtrlRoot::ForwardToPreviousFocus(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Never posted to the root's own window, which would receive the same key again without end.
  // Posting also returns before the other window handles it.
  if (m_previousFocus && m_previousFocus != m_window) win::PostMessage(m_previousFocus, message, wParam, lParam);
}

void CtrlRoot::ReleaseWindowCapture() {
  win::ReleaseCapture();
  m_dragTotals = {};
}

// Draws the update area into a memory bitmap and copies it to the window in one step, so
// half-drawn controls are not seen. The bitmap is made on the first paint and kept between paints.
void CtrlRoot::Paint() {
  win::PAINTSTRUCT paint{};
  win::HDC windowDC = win::BeginPaint(m_window, &paint);
  win::HDC memory = win::CreateCompatibleDC(windowDC);
  if (!m_bitmap) m_bitmap = win::CreateCompatibleBitmap(windowDC, m_size.width, m_size.height);
  win::HGDIOBJ previous = win::SelectObject(memory, m_bitmap);
  m_context.Begin(m_window, memory);
  m_context.SetOrigin(0, 0);
  const win::RECT& r = paint.rcPaint;
  if (r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0) {
    m_context.SetUpdateArea(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_lastUpdate = m_context.GetUpdateArea();
    DrawContent(m_context);
    win::BitBlt(windowDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, r.left, r.top, win::SRCCOPY);
  } else {
    win::BitBlt(windowDC, 0, 0, m_lastUpdate.size.width, m_lastUpdate.size.height, memory, 0, 0, win::SRCCOPY);
  }
  m_context.End();
  // The bitmap is taken out of the memory context before that is deleted, as it has to be free to
  // be selected again in the next paint.
  win::SelectObject(memory, previous);
  win::DeleteDC(memory);
  win::EndPaint(m_window, &paint);
}

bool CtrlRoot::HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Held across the handling: a handler may remove controls or end the root's window.
  HeldObject self(this);
  bool handled = false;
  try {
    handled = HandleMessageUnguarded(message, wParam, lParam);
  } catch (VFoundation::VException& e) {
    VFoundation::AlertMessage("%s Event handler: VException detected (msg: 0x%x)", NameOfExecutable(), message);
    VLog::Log("VException:  %s\n", e.Description().CString());
    // Reporting the message as not handled sends it on to the default procedure.
    handled = false;
  } catch (...) {
    // The window procedure is the edge of the toolkit: nothing may unwind into the platform.
    VFoundation::AlertMessage("%s Event handler: Exception detected (msg: 0x%x)", NameOfExecutable(), message);
    handled = false;
  }
  return handled;
}

bool CtrlRoot::HandleMessageUnguarded(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  auto buttonsFrom = [this](win::WPARAM keys) {
    m_leftHeld = (keys & win::MK_LBUTTON) != 0;
    m_rightHeld = (keys & win::MK_RBUTTON) != 0;
  };
  auto takeFocus = [this] {
    if (win::GetFocus() != m_window) {
      // The window that had the focus is remembered, as keys that no control takes are forwarded
      // to it.
      win::HWND previous = win::SetFocus(m_window);
      if (previous != m_window) m_previousFocus = previous;
    }
  };
  switch (message) {
    case win::WM_SETFOCUS:
      m_altHeld = false;
      m_windowsHeld = false;
      return false;
    case win::WM_KILLFOCUS: {
      // The release of a button pressed before the focus went never reaches this window.
      m_leftHeld = false;
      m_rightHeld = false;
      auto gaining = reinterpret_cast<win::HWND>(wParam);
      // A null handle means no window of this kind gained the focus, so capture and forwarding
      // target stay. Otherwise the target is forgotten, also when the in-place edit takes the
      // focus, which is why that edit saves the window and hands it back at its end.
      if (gaining && gaining != m_window) {
        SetCaptureCtrl(nullptr);
        ShowMouseCursor();
        m_previousFocus = nullptr;
      }
      return false;
    }
    case win::WM_PAINT:
      Paint();
      return true;
    case win::WM_ACTIVATE:
    case win::WM_ERASEBKGND:
      return true;
    case win::WM_KEYDOWN: {
      const auto key = static_cast<std::int32_t>(wParam);
      // Keeps the auto-repeats of a held modifier key from being forwarded; controls still see
      // them. Bit 30 of lParam tells that the key was already down. For other keys it stays true,
      // so their repeats are forwarded as well.
      bool firstPress = true;
      if (key == win::VK_MENU) {
        firstPress = !m_altHeld;
        m_altHeld = true;
      } else if (key == win::VK_LWIN) {
        firstPress = !m_windowsHeld;
        m_windowsHeld = true;
      } else if (key == win::VK_SHIFT || key == win::VK_CONTROL) {
        firstPress = (lParam & (win::LPARAM{1} << 30)) == 0;
      }
      const bool handled = OnKeyDown(key, Modifiers());
      if (firstPress && !handled && (key != win::VK_F1 || (lParam & (win::LPARAM{1} << 26)) != 0))
        ForwardToPreviousFocus(message, wParam, lParam);
      return handled;
    }
    case win::WM_KEYUP: {
      const auto key = static_cast<std::int32_t>(wParam);
      if (key == win::VK_MENU) m_altHeld = false;
      if (key == win::VK_LWIN) m_windowsHeld = false;
      const bool handled = OnKeyUp(key, Modifiers());
      if (!handled) ForwardToPreviousFocus(message, wParam, lParam);
      return handled;
    }
    case win::WM_CHAR:
      ForwardToPreviousFocus(message, wParam, lParam);
      return false;
    case win::WM_SYSKEYDOWN: {
      const auto key = static_cast<std::int32_t>(wParam);
      if (key == win::VK_MENU) {
        // Only the first press of Alt reaches the controls. True is returned in every case, so the
        // default procedure does not act on keys pressed with Alt.
        if (!m_altHeld) {
          m_altHeld = true;
          OnKeyDown(key, Modifiers());
        }
      } else {
        OnKeyDown(key, Modifiers());
      }
      return true;
    }
    case win::WM_SYSKEYUP: {
      const auto key = static_cast<std::int32_t>(wParam);
      if (key == win::VK_MENU) m_altHeld = false;
      OnKeyUp(key, Modifiers());
      return true;
    }
    case win::WM_TIMER:
      OnTimer(static_cast<std::int32_t>(wParam));
      return false;
    case win::WM_MOUSEMOVE: {
      buttonsFrom(wParam);
      m_current = PointOf(lParam);
      SPoint point = m_current;
      if (g_accumulateFirst && g_accumulateSecond && GetCaptureCtrl()) {
        // Adds this move's distance from the press point to the total, so a drag can go on beyond
        // the screen edge. With the press at (100, 100), a move to (103, 98) gives totals (3, -2)
        // and reports (103, 98). After the warp a move to (105, 100) gives (8, -2) and reports
        // (108, 98).
        m_dragTotals = {m_dragTotals.x + m_current.x - m_press.x, m_dragTotals.y + m_current.y - m_press.y};
        point = {m_press.x + m_dragTotals.x, m_press.y + m_dragTotals.y};
        // The pointer goes back to the press point, so the next move carries only its own
        // offset (the move the warp makes has none).
        if (m_current.x != m_press.x || m_current.y != m_press.y) {
          win::POINT screen{m_press.x, m_press.y};
          win::ClientToScreen(m_window, &screen);
          win::SetCursorPos(screen.x, screen.y);
        }
      }
      m_current = point;
      OnMouseMove(point, Modifiers());
      return true;
    }
    case win::WM_LBUTTONDOWN: {
      buttonsFrom(wParam | win::MK_LBUTTON);
      m_current = PointOf(lParam);
      m_press = m_current;
      m_dragTotals = {};
      win::SetActiveWindow(win::GetAncestor(m_window, win::GA_ROOT));
      takeFocus();
      win::SetCapture(m_window);
      OnLeftButtonDown(m_current, Modifiers());
      // Read after the press was handled, as a control takes the capture in its handler. The root
      // then carries that control's tag, or an empty one if it has none.
      if (Ctrl* capture = GetCaptureCtrl()) {
        if (capture->GetTagString()) {
          SetTagString(capture->GetTagString()->CString());
        } else if (m_tag) {
          m_tag->SetString("");
        }
      }
      return true;
    }
    case win::WM_LBUTTONUP:
      buttonsFrom(wParam & ~win::MK_LBUTTON);
      m_current = PointOf(lParam);
      // The window keeps the mouse while the other button is still down. Giving it up names no new
      // owner, so the WM_CAPTURECHANGED case leaves the capturing control in place and it still
      // gets this release.
      if (!m_rightHeld) ReleaseWindowCapture();
      OnLeftButtonUp(m_current, Modifiers());
      return true;
    case win::WM_LBUTTONDBLCLK:
      buttonsFrom(wParam);
      m_current = PointOf(lParam);
      OnDoubleClick(m_current, Modifiers());
      if (!m_rightHeld) win::ReleaseCapture();
      return true;
    case win::WM_RBUTTONDOWN:
      buttonsFrom(wParam | win::MK_RBUTTON);
      m_current = PointOf(lParam);
      m_press = m_current;
      takeFocus();
      win::SetCapture(m_window);
      OnRightButtonDown(m_current, Modifiers());
      return true;
    case win::WM_RBUTTONUP:
      buttonsFrom(wParam & ~win::MK_RBUTTON);
      m_current = PointOf(lParam);
      OnRightButtonUp(m_current, Modifiers());
      if (!m_leftHeld) ReleaseWindowCapture();
      return true;
    case win::WM_MOUSEWHEEL: {
      buttonsFrom(win::LOWORD(wParam));
      win::RECT rect{};
      win::GetWindowRect(m_window, &rect);
      // Unlike the other mouse messages, the wheel message carries screen coordinates, so the
      // window's corner is taken off.
      m_current = {win::GET_X_LPARAM(lParam) - rect.left, win::GET_Y_LPARAM(lParam) - rect.top};
      // One notch of the wheel is 120, so 240 becomes 2.0 and a notch the other way is -1.0.
      const float delta = static_cast<float>(win::GET_WHEEL_DELTA_WPARAM(wParam)) / 120.0f;
      OnMouseWheel(m_current, delta, Modifiers());
      return true;
    }
    case win::WM_CAPTURECHANGED: {
      auto taking = reinterpret_cast<win::HWND>(lParam);
      // Only a different window taking the mouse ends the control's capture.
      if (taking && taking != m_window) {
        SetCaptureCtrl(nullptr);
        ShowMouseCursor();
      }
      return false;
    }
    case win::WM_DESTROY:
      // The cursor's state is process-wide, so a hidden cursor would stay hidden after this window
      // is gone.
      ShowMouseCursor();
      return false;
    case win::WM_DROPFILES: {
      auto drop = reinterpret_cast<win::HDROP>(wParam);
      win::POINT where{};
      win::DragQueryPoint(drop, &where);
      // The whole first path, however long: Linux paths are not bound to 260 bytes.
      const win::UINT length = win::DragQueryFile(drop, 0, nullptr, 0);
      VString path;
      if (win::DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0) > 0) {
        // The length leaves out the terminator, so the buffer gets one place more. If the drop
        // holds no file, the path stays empty and is still passed on.
        std::string buffer(length + 1, '\0');
        win::DragQueryFile(drop, 0, buffer.data(), length + 1);
        path.SetString(buffer.c_str());
      }
      win::DragFinish(drop);
      // The path is a local object that ends with this case, so a control that wants to keep it
      // must copy the text.
      OnDropFiles({where.x, where.y}, Modifiers(), &path);
      return true;
    }
    default:
      return false;
  }
}

win::LRESULT CtrlRoot::WindowProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  auto* root = reinterpret_cast<CtrlRoot*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  // Messages sent before a root has been stored with the window get the default handling.
  if (!root) return win::DefWindowProc(hwnd, message, wParam, lParam);
  if (message == win::WM_SIZE) {
    // The new width is in the low word and the height in the high word: 0x00C80140 means 320 by
    // 200.
    root->SetFrame(0, 0, win::LOWORD(static_cast<std::uintptr_t>(lParam)),
                   win::HIWORD(static_cast<std::uintptr_t>(lParam)));
    root->Invalidate();
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
  if (root->HandleMessage(message, wParam, lParam)) return 0;
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace VCtrl
