/*
 * Draws a notice of one or more lines over the editor, as tall as its text needs, and gives it up
 * at a click. The click is then handed to the frame, so that the view underneath still gets it.
 */
#include "EditorNotice.h"

#include <cstring>
#include <string>

#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

using namespace VSTGUI;

namespace {

constexpr int kPadding = 4;

// A newline at the end counts as one more, empty line, just as draw steps past it; null or empty
// text still takes one line.
int LineCount(const char* text) {
  if (!text || !*text) return 1;
  int lines = 1;
  for (const char* c = text; *c; ++c) lines += *c == '\n';
  return lines;
}

}  // namespace

EditorNotice::EditorNotice(const CRect& place, std::function<void()> dismiss)
    : CTextLabel(place, "", nullptr, 0), place_(place), dismiss_(std::move(dismiss)) {}

void EditorNotice::setText(const char* text) {
  CTextLabel::setText(text);
  CRect sized(place_);
  // Measured from place_, not the present size, so repeated texts don't add up: two lines give 8
  // plus twice kLineHeight.
  sized.bottom = sized.top + 2 * kPadding + LineCount(text) * kLineHeight;
  // What the old size covered draws again.
  if (CFrame* frame = getFrame(); frame && frame->isChild(this)) frame->invalidate(size);
  setViewSize(sized);
  setMouseableArea(sized);
}

void EditorNotice::draw(CDrawContext* context) {
  context->setFillColor(backColor);
  context->fillRect(size);
  context->setFrameColor(frameColor);
  context->drawRect(size);
  context->setFont(fontId, 0, txtFace);
  context->setFontColor(fontColor);
  const char* text = getText() ? getText() : "";
  CRect line(size.left + kPadding, size.top + kPadding, size.right - kPadding, size.top + kPadding + kLineHeight);
  while (true) {
    const char* end = std::strchr(text, '\n');
    const std::string part = end ? std::string(text, end) : std::string(text);
    context->drawString(part.c_str(), line, 0, kLeftText);
    if (!end) break;
    text = end + 1;
    line.offset(0, kLineHeight);
  }
  setDirty(false);
}

bool EditorNotice::hitTest(const CPoint&, std::int32_t) { return true; }

void EditorNotice::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  // Fetched first, because dismissing may take the notice out of its frame. The isChild test below
  // keeps a notice that stayed from being sent its own click again without end.
  CFrame* frame = getFrame();
  if (dismiss_) dismiss_();
  // The click was the person's for whatever lies under the notice.
  if (frame && !frame->isChild(this)) frame->mouse(context, where, buttons);
}
