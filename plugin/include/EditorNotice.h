#pragma once
// The editor's notice: a framed text of one or more lines ('\n' between them) over the
// editor's pictures. It goes away at the person's next click anywhere in the window, as a
// passing message does; that click still reaches what lies under it.
#include <functional>

#include "vstgui/CTextLabel.h"

class EditorNotice : public VSTGUI::CTextLabel {
 public:
  // `place` gives the left, top and right edges; the height follows the lines shown.
  EditorNotice(const VSTGUI::CRect& place, std::function<void()> dismiss);

  // Keeps a copy and sizes the notice to its lines.
  void setText(const char* text) override;
  void draw(VSTGUI::CDrawContext* context) override;
  // Every point of the window: the notice hears of each click while it shows.
  bool hitTest(const VSTGUI::CPoint& where, std::int32_t buttons = -1) override;
  void mouse(VSTGUI::CDrawContext* context, VSTGUI::CPoint& where, std::int32_t buttons = -1) override;

  static constexpr int kLineHeight = 14;

 private:
  VSTGUI::CRect place_;
  std::function<void()> dismiss_;
};
