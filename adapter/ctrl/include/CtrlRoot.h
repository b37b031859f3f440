#pragma once
// The control at the top of every control tree. It owns one child window (made by the
// application frame), turns that window's messages into control operations, paints the
// window from a kept off-screen bitmap, tracks the hovered and highlighted controls, runs
// the toolkit's timer service (one 50 ms tick that starts the controls' timers) and carries
// internal drags and shell file drops to the controls. UI thread only.
//
// Keys reach the controls only through the window's key messages (no keyboard hook);
// button bits of the modifiers come from the mouse messages themselves.
#include <cstdint>

#include "Ctrl.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "VCriticalSection.h"
#include "VObjectArrayTmpl.h"
#include "win/types.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

using VFoundation::VColour;
using VFoundation::VImage;

class CtrlRoot : public Ctrl {
 public:
  static constexpr std::int32_t kTickTimerId = 10000;
  static constexpr std::int32_t kTickIntervalMs = 50;

  // A pooled record of one timer: the control's id for its target, and the window timer
  // identifier that stands for it (never reused).
  class TimerInfo : public VObject {
   public:
    TimerInfo();
    ~TimerInfo() override;
    TimerInfo(const TimerInfo&) = delete;
    TimerInfo& operator=(const TimerInfo&) = delete;
    static VClass* StaticClass();
    // The last pooled record, or a new one.
    static TimerInfo* Make();
    // At count 1 a record that is not pooled yet goes back to the pool, its target released.
    std::int32_t Release() override;
    void DropTarget();

    std::int32_t id = 0;
    double interval = 0.0;   // seconds
    Ctrl* target = nullptr;  // retained unless it is the record's own root
    CtrlRoot* root = nullptr;
    bool inPool = false;
    win::UINT_PTR windowTimer = 0;
  };

  CtrlRoot(VImage* background = nullptr, win::HWND window = nullptr);
  ~CtrlRoot() override;
  CtrlRoot(const CtrlRoot&) = delete;
  CtrlRoot& operator=(const CtrlRoot&) = delete;

  static VClass* StaticClass();

  // The control's form and the background image as "imBackground".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // A fresh start: the style registry, the children and every pointer into the old tree
  // are dropped, then the form's "rootPanel" is read.
  bool LoadFromXML(VFoundation::VXMLFile* file) override;

  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  bool OnDropFiles(const SPoint& point, std::uint32_t modifiers, VObject* object) override;
  void DrawContent(IGraphicsContext& context) override;
  void InvalidateRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Ctrl* source) override;
  void Invalidate() override;
  void ReportMouseOver(Ctrl* source) override;
  void GetMousePosition(SPoint& out, Ctrl* control) override;
  bool StopTimer(std::int32_t id, Ctrl* target) override;
  bool StartTimer(std::int32_t id, std::int32_t intervalMs, Ctrl* target) override;
  // identifier: the window timer's; answers whether it was one of ours.
  bool OnTimer(std::int32_t identifier) override;
  bool OnKeyDown(std::int32_t key, std::uint32_t modifiers) override;
  bool OnKeyUp(std::int32_t key, std::uint32_t modifiers) override;
  bool StartDrag(VObject* source, VObject* data) override;

  virtual bool RemoveCtrl(Ctrl* control);
  // Drops every pointer the root keeps to the control (hover, highlight, capture, focus).
  virtual bool ForgetCtrl(Ctrl* control);

  // Takes its size from the window and moves the running timers onto it.
  void AttachWindow(win::HWND window);
  win::HWND GetWindow() const { return m_window; }
  void StartTick();
  bool HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // The root window's procedure: the root is the window's user data.
  static win::LRESULT WindowProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  // immediate: registered with the window now; otherwise at the next tick.
  bool AddTimer(std::int32_t id, std::int32_t intervalMs, Ctrl* target, bool immediate);
  void StopAllTimers();

  Ctrl* FindCtrlAt(const SPoint& windowPoint);
  void SetBackgroundImage(VImage* image);
  win::HWND GetPreviousFocusWindow() const { return m_previousFocus; }
  void SetPreviousFocusWindow(win::HWND window) { m_previousFocus = window; }
  Ctrl* GetHoveredCtrl() const { return m_hovered; }
  Ctrl* GetHighlightedCtrl() const { return m_highlighted; }
  CtrlEvent& GetRootEvent() { return m_event; }

  // Process-wide.
  static void SetDragAccumulation(bool first, bool second);
  static void HideMouseCursor();
  static void ShowMouseCursor();

 private:
  std::uint32_t Modifiers() const;
  bool DispatchButton(std::int32_t kind, Ctrl* hit, const SPoint& windowPoint, std::uint32_t modifiers);
  // From `start` up to (not including) the root; stops at the first taker.
  bool BubbleWheel(Ctrl* start, const SPoint& windowPoint, float delta, std::uint32_t modifiers);
  bool BubbleDrop(Ctrl* start, const SPoint& windowPoint, std::uint32_t modifiers, VObject* object);
  bool EndHover();
  void EndDrag();
  void Paint();
  void ForwardToPreviousFocus(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void ReleaseWindowCapture();
  bool HandleMessageUnguarded(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  TimerInfo* FindRunning(std::int32_t identifier) const;
  void RegisterWithWindow(TimerInfo* timer);
  bool RemovePending(std::int32_t id, Ctrl* target);

  VFoundation::VObjectArrayTmpl<TimerInfo> m_pending;
  SPoint m_press;
  SPoint m_current;
  CtrlEvent m_event;
  bool m_leftHeld = false;
  bool m_rightHeld = false;
  bool m_altHeld = false;
  bool m_windowsHeld = false;
  win::HWND m_previousFocus = nullptr;
  win::HWND m_window = nullptr;
  win::HBITMAP m_bitmap = nullptr;
  GraphicsContext m_context;
  VImage* m_background = nullptr;
  Ctrl* m_highlighted = nullptr;
  Ctrl* m_hovered = nullptr;
  VFoundation::VObjectArrayTmpl<TimerInfo> m_running;
  VFoundation::VCriticalSection m_timerLock;
  SPoint m_dragTotals;
  SRect m_lastUpdate;
  VColour m_backgroundColour{255, 255, 255, 255};
  VColour m_frameColour{0, 0, 0, 255};
  VObject* m_dragSource = nullptr;
  VObject* m_dragData = nullptr;
};

}  // namespace VCtrl
