#pragma once
// A text that, when clicked, opens a platform "EDIT" field over itself; the new text is
// reported to the listener when the field closes (focus lost or Return). One field is
// open at a time.
#include "vstgui/CParamDisplay.h"
#include "win/gdi.h"
#include "win/window.h"

namespace VSTGUI {

// Sent to the parent view when an edit field closes; compared by address.
extern const char* const kMsgLooseFocus;

using CTextEditConvert = void (*)(char* input, char* output);
using CTextEditConvertWithData = void (*)(char* input, char* output, void* userData);

class CTextEdit : public CParamDisplay {
 public:
  CTextEdit(const CRect& size, CControlListener* listener, std::int32_t tag, const char* text = nullptr,
            CBitmap* background = nullptr, std::int32_t style = 0);
  ~CTextEdit() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  void looseFocus(CDrawContext* context = nullptr) override;
  void takeFocus(CDrawContext* context = nullptr) override;
  bool isTypeOf(const char* className) const override;

  // Copies at most 255 bytes; null counts as "".
  virtual void setText(const char* text);
  // `text` holds 256 bytes.
  virtual void getText(char* text) const;
  virtual void setTextEditConvert(CTextEditConvertWithData convert, void* userData);
  virtual void setTextEditConvert(CTextEditConvert convert);

  // Whether the last edit ended with Return. Such an edit is reported to the listener even
  // when the text stayed, so that Return can press a box's default button.
  bool endedByReturn() const { return returnPressed; }

  // The open edit field, null while idle.
  win::HWND getEditWindow() const { return platformControl; }
  // The field's colours, asked for by the frame while it paints the field: the brush is
  // made anew of the back colour and kept until the next call or the field closes.
  win::HBRUSH editFieldBrush(win::HDC dc);

 private:
  static win::LRESULT editProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void closeField();

  char text[256] = {0};
  bool returnPressed = false;
  win::HWND platformControl = nullptr;
  win::HFONT platformFont = nullptr;
  win::HBRUSH platformBrush = nullptr;
  CTextEditConvert editConvert = nullptr;
  CTextEditConvertWithData editConvert2 = nullptr;
  bool editing = false;
};

}  // namespace VSTGUI
