#pragma once
// The in-place edit of text boxes: a platform EDIT window over the box being edited,
// subclassed so that Enter, Tab, Escape, a press outside and a loss of focus end the edit.
// One instance serves every text box. An edit ends in one routine: the pop-up lets go of
// the box and destroys its window before the box's text is set and its listener hears of
// it, so a listener may remove, release or re-edit the box, and the window's own
// procedure never runs on a pop-up that has moved on.
#include "SRect.h"
#include "win/window.h"

namespace VCtrl {

class CtrlTextBox;
using VFoundation::SRect;

class CtrlPopupEditBox {
 public:
  // Most characters the window takes by typing; a longer initial text is kept whole.
  static constexpr win::WPARAM kTypingLimit = 40;

  CtrlPopupEditBox() = default;
  CtrlPopupEditBox(const CtrlPopupEditBox&) = delete;
  CtrlPopupEditBox& operator=(const CtrlPopupEditBox&) = delete;
  virtual ~CtrlPopupEditBox();

  // The shared instance, made on first use; Discard deletes it (the class record's end).
  static CtrlPopupEditBox* Shared();
  static void Discard();
  // The process-wide commit flag: set when an edit begins, cleared by Enter, Tab and Escape.
  static void SetCommitFlag(bool on);
  // The root's previous focus window when the edit began, given back when it ends.
  static void SavePreviousFocus(win::HWND window);

  // Opens the window at rect in the parent window for the box; false when it cannot be made.
  bool Show(const SRect& rect, win::HWND parent, CtrlTextBox* box);
  // Ends the edit of box, when the shared pop-up is editing it, without an event.
  static void Abandon(CtrlTextBox* box);
  void SetCommitOnFocusLoss(bool on) { m_commitOnFocusLoss = on; }
  CtrlTextBox* GetBox() const { return m_box; }
  win::HWND GetWindow() const { return m_window; }

 private:
  static win::LRESULT WindowProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // Lets go of the box and the window; with notify, sets the text (commit) and sends 9 or 11.
  void Finish(bool commit, bool notify);
  void DestroyWindow();

  SRect m_rect;
  win::HWND m_window = nullptr;
  win::WNDPROC m_previous = nullptr;
  CtrlTextBox* m_box = nullptr;
  bool m_commitOnFocusLoss = false;
};

}  // namespace VCtrl
