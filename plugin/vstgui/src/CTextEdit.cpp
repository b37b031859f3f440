/*
 * Shows a line of text and edits it in place through a native Win32 EDIT window laid over the
 * control. A click reaches takeFocus, which creates the field and routes its messages to editProc;
 * Return or the loss of focus leads to looseFocus, which reads the typed text, destroys the field,
 * and informs the listener and the parent. While platformControl is set the field is open, and
 * draw leaves the area to it. The text member is the stored value, and it stays within
 * kTextBufferSize.
 */
#include "vstgui/CTextEdit.h"

#include <cstring>

#include "TextCopy.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "win/edit.h"
#include "win/input.h"

namespace VSTGUI {

const char* const kMsgLooseFocus = "LooseFocus";

namespace {

// The EDIT class's own procedure, put back before a field is destroyed.
win::WNDPROC previousEditProc = nullptr;

}  // namespace

CTextEdit::CTextEdit(const CRect& rect, CControlListener* l, std::int32_t t, const char* txt, CBitmap* background,
                     std::int32_t s)
    : CParamDisplay(rect, background, s) {
  listener = l;
  tag = t;
  copyText(text, txt);
  setWantsFocus(true);
}

CTextEdit::~CTextEdit() {
  closeField();
  if (platformBrush) win::DeleteObject(platformBrush);
}

bool CTextEdit::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CTextEdit") == 0) return true;
  return CParamDisplay::isTypeOf(className);
}

void CTextEdit::setText(const char* txt) {
  // Cut to the stored size first, so that the comparison and strcpy work on what text can hold.
  char next[kTextBufferSize];
  copyText(next, txt);
  if (std::strcmp(next, text) != 0) {
    std::strcpy(text, next);
    setDirty();
  }
}

void CTextEdit::getText(char* out) const {
  if (out) std::strcpy(out, text);
}

void CTextEdit::setTextEditConvert(CTextEditConvertWithData convert, void* data) {
  editConvert2 = convert;
  userData = data;
}

void CTextEdit::setTextEditConvert(CTextEditConvert convert) { editConvert = convert; }

void CTextEdit::draw(CDrawContext* context) {
  if (platformControl) {
    setDirty(false);
    return;
  }
  // Conversions write into a buffer of their own, cut to the stored size afterwards.
  char shown[1024] = {0};
  // The edit converters change only what is shown; the string converters build the text from value
  // and store it too.
  if (editConvert2) {
    editConvert2(text, shown, userData);
  } else if (editConvert) {
    editConvert(text, shown);
  } else if (stringConvert2) {
    stringConvert2(value, shown, userData);
    copyText(text, shown);
  } else if (stringConvert) {
    stringConvert(value, shown);
    copyText(text, shown);
  } else {
    std::strcpy(shown, text);
  }
  shown[kTextBufferSize - 1] = 0;
  copyText(shown, shown);
  drawText(context, shown);
}

void CTextEdit::mouse(CDrawContext* context, CPoint&, std::int32_t buttons) {
  if (!bMouseEnabled) return;
  if (buttons == -1 && context) buttons = context->getMouseButtons();
  // A nonzero answer from the listener means it has dealt with the modified click, so no field
  // opens.
  if (listener && (buttons & kModifierMask)) {
    if (listener->controlModifierClicked(context, this, buttons) != 0) return;
  }
  if (!(buttons & kLeftButton)) return;
  if (pParentFrame && pParentFrame->getFocusView() == this) return;
  if ((style & kDoubleClickStyle) && !isDoubleClick()) return;
  beginEdit();
  // Only this path calls beginEdit, so the flag keeps looseFocus from sending endEdit for a field
  // opened by takeFocus alone.
  editing = true;
  takeFocus(context);
}

void CTextEdit::takeFocus(CDrawContext* context) {
  if (!pParentFrame || platformControl) return;
  returnPressed = false;
  CRect rect(size);
  // size is relative to the parent, so each container's origin is added on the way up: left 10 in
  // a container at 100 becomes 110.
  for (CView* parent = pParentView; parent; parent = parent->getParentView()) {
    if (parent->notify(this, kMsgCheckIfViewContainer) == 1) rect.offset(parent->size.left, parent->size.top);
  }
  if (context) rect.offset(context->offset.h, context->offset.v);

  win::DWORD align = win::ES_CENTER;
  if (horiTxtAlign == kLeftText)
    align = win::ES_LEFT;
  else if (horiTxtAlign == kRightText)
    align = win::ES_RIGHT;
  platformControl = win::CreateWindowEx(0, "EDIT", text, win::WS_CHILD | win::WS_VISIBLE | win::ES_AUTOHSCROLL | align,
                                        rect.left, rect.top, rect.width(), rect.height(),
                                        pParentFrame->getSystemWindow(), nullptr, nullptr, nullptr);
  if (!platformControl) return;

  std::int32_t height = standardFontSize(fontId);
  if (height > rect.height() - 2) height = rect.height() - 2;
  // A negative height asks Windows for the character height rather than the cell height.
  platformFont = win::CreateFont(-height, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::ANSI_CHARSET, win::OUT_STRING_PRECIS,
                                 win::CLIP_STROKE_PRECIS, win::DEFAULT_QUALITY, win::VARIABLE_PITCH | win::FF_SWISS,
                                 standardFontName(fontId));
  win::SendMessage(platformControl, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(platformFont), 1);
  win::SendMessage(platformControl, win::EM_SETMARGINS, win::EC_LEFTMARGIN | win::EC_RIGHTMARGIN, 0);
  win::SendMessage(platformControl, win::EM_SETSEL, 0, -1);
  // One less than the buffer, which leaves room for the terminating null.
  win::SendMessage(platformControl, win::EM_LIMITTEXT, kTextBufferSize - 1, 0);
  // Set before editProc takes over, since editProc finds its object through this slot.
  win::SetWindowLongPtr(platformControl, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  win::SetFocus(platformControl);
  previousEditProc = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLongPtr(platformControl, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&CTextEdit::editProc)));
}

win::LRESULT CTextEdit::editProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Read before anything can close the field: closing puts the EDIT procedure back.
  const win::WNDPROC previous = previousEditProc;
  auto* edit = reinterpret_cast<CTextEdit*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  switch (message) {
    case win::WM_GETDLGCODE:
      // Asks for all keys, so a dialog's key handling does not take Return from the field.
      return win::DLGC_WANTALLKEYS;
    case win::WM_KILLFOCUS:
      if (edit) edit->looseFocus();
      break;
    case win::WM_KEYDOWN:
      if (edit && wParam == win::VK_RETURN) {
        // Makes looseFocus report to the listener even when the text is unchanged.
        edit->returnPressed = true;
        edit->looseFocus();
      }
      break;
    default:
      break;
  }
  // The field may be gone now (Return or focus loss closed it).
  if (!win::IsWindow(hwnd)) return 0;
  return win::CallWindowProc(previous, hwnd, message, wParam, lParam);
}

win::HBRUSH CTextEdit::editFieldBrush(win::HDC dc) {
  win::SetTextColor(dc, MakeColorRef(fontColor));
  win::SetBkColor(dc, MakeColorRef(backColor));
  // The control keeps ownership: the brush handed out lasts until the next call, closeField or the
  // destructor.
  if (platformBrush) win::DeleteObject(platformBrush);
  platformBrush = win::CreateSolidBrush(MakeColorRef(backColor));
  return platformBrush;
}

void CTextEdit::closeField() {
  win::HWND field = platformControl;
  if (!field) return;
  // Forget the field first: destroying the focused field sends it a focus loss, which
  // must find nothing left to close.
  platformControl = nullptr;
  // A message that still reaches editProc from here on finds no object to act on.
  win::SetWindowLongPtr(field, win::GWLP_USERDATA, 0);
  if (previousEditProc)
    win::SetWindowLongPtr(field, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(previousEditProc));
  win::DestroyWindow(field);
  // Deleted after the window, which uses the font until it is destroyed.
  if (platformFont) win::DeleteObject(platformFont);
  platformFont = nullptr;
  if (platformBrush) win::DeleteObject(platformBrush);
  platformBrush = nullptr;
}

void CTextEdit::looseFocus(CDrawContext* given) {
  // One end of the bracket per edit, however often the focus loss arrives.
  if (editing) {
    editing = false;
    endEdit();
  }
  if (pParentFrame && pParentFrame->getFocusView() == this) {
    // The frame calls looseFocus again, and that call finishes the edit.
    pParentFrame->setFocusView(nullptr);
    return;
  }
  // Nothing is open, as on a repeated call, so there is no text to take over.
  if (!platformControl) return;

  char oldText[kTextBufferSize];
  std::strcpy(oldText, text);
  char typed[kTextBufferSize] = {0};
  // Must come before closeField, because the typed text goes away with the window.
  win::GetWindowText(platformControl, typed, static_cast<int>(sizeof typed));
  copyText(text, typed);
  closeField();

  CDrawContext* context = given;
  CPoint savedOffset;
  // Without a given context the frame supplies one, moved to the parent's origin for the listener
  // and released after the call.
  if (!context && pParentFrame) {
    context = pParentFrame->createDrawContext();
    savedOffset = context->offset;
    if (pParentView) {
      CPoint origin(0, 0);
      pParentView->localToFrame(origin);
      context->offset = origin;
    }
  } else if (context) {
    savedOffset = context->offset;
  }
  const bool changed = std::strcmp(oldText, text) != 0;
  if ((changed || returnPressed) && listener) listener->valueChanged(context, this);
  if (context) {
    context->offset = savedOffset;
    if (context != given) context->forget();
  }
  if (changed) doIdleStuff();

  if (pParentView)
    pParentView->notify(this, kMsgLooseFocus);
  else if (pParentFrame)
    pParentFrame->notify(this, kMsgLooseFocus);
}

}  // namespace VSTGUI
