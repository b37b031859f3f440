#pragma once
// Root of an editor's view tree and the one toolkit object that owns a window: a child
// window inside the host's editor window, whose paint, click, wheel and owner-draw
// messages become toolkit calls. Carries the modal view, the focus view, the cursor and
// the idle update the editor drives.
#include <cstdint>

#include "vstgui/CViewContainer.h"
#include "win/window.h"

namespace VSTGUI {

class CDropTarget;
class COptionMenu;

enum CCursorType : std::int32_t {
  kCursorDefault = 0,
  kCursorWait,
  kCursorHSize,
  kCursorVSize,
  kCursorSizeAll,
  kCursorNESWSize,
  kCursorNWSESize,
  kCursorCopy,
  kCursorNotAllowed,
  kCursorHand
};

class CFrame : public CViewContainer {
 public:
  // The editor's form: a child window inside `systemWindow`.
  CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
  // A frame without a host window; its window comes later through open. Title and style
  // have no effect.
  CFrame(const CRect& size, const char* title, AEffGUIEditor* editor, std::int32_t style = 0);
  ~CFrame() override;

  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, const CRect& updateRect) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  std::int32_t onKeyUp(VstKeyCode& keyCode) override;
  bool onWheel(CDrawContext* context, const CPoint& where, std::int32_t axis, float distance) override;
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  void setViewSize(CRect& rect) override;
  AEffGUIEditor* getEditor() const override { return pEditor; }
  bool isTypeOf(const char* className) const override;
  void update(CDrawContext* context) override;
  CView* getCurrentView() const override;
  bool advanceNextFocusView(CView* oldFocus, bool reverse = false) override;

  virtual bool open(CPoint* position = nullptr);
  virtual bool close();
  virtual bool isOpen() const { return bOpenFlag; }
  virtual void idle();
  virtual void doIdleStuff();
  virtual std::uint32_t getTicks() const;
  virtual std::int32_t getKnobMode() const;
  virtual bool setPosition(std::int32_t x, std::int32_t y);
  virtual bool getPosition(std::int32_t& x, std::int32_t& y) const;
  virtual bool setSize(std::int32_t width, std::int32_t height);
  virtual bool getSize(CRect* rect) const;
  virtual bool getSize(CRect& rect) const;
  virtual bool setModalView(CView* view);
  virtual CView* getModalView() const { return pModalView; }
  virtual void beginEdit(std::int32_t index);
  virtual void endEdit(std::int32_t index);
  // The cursor relative to the frame window; always true.
  virtual bool getCurrentLocation(CPoint& where) const;
  virtual void setCursor(CCursorType type);
  virtual void setFocusView(CView* view);
  virtual CView* getFocusView() const { return pFocusView; }
  virtual bool setDropActive(bool active);
  virtual bool isDropActive() const { return bDropActive; }
  virtual void setOpenFlag(bool open) { bOpenFlag = open; }
  virtual bool getOpenFlag() const { return bOpenFlag; }
  // Marks the direct children that touch rect dirty; draws nothing now.
  virtual void invalidate(const CRect& rect);
  // Returns the previous setting.
  virtual bool setUpdatesDisabled(bool disabled);
  virtual bool getUpdatesDisabled() const { return bUpdatesDisabled; }
  virtual void drawView(CView* view);

  // The option menu whose popup is open: it hears of the popup's end through the frame
  // window, and is closed with the frame.
  void setOpenMenu(COptionMenu* menu) { pOpenMenu = menu; }
  COptionMenu* getOpenMenu() const { return pOpenMenu; }

  // A context on the frame window; the caller releases it with forget.
  CDrawContext* createDrawContext();
  bool initFrame(void* systemWindow);
  win::HWND getSystemWindow() const { return pHwnd; }
  void setParentSystemWindow(void* window) { pSystemWindow = window; }
  void* getParentSystemWindow() const { return pSystemWindow; }
  win::HWND getOuterWindow() const;

  // The frame window's class name, "Plugin%p" of this plug-in file; empty before the
  // first frame window.
  static const char* getClassName();
  // Whether the system swaps the mouse buttons, read when the class was registered.
  static bool buttonsSwapped();

 private:
  static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void setUpFrame(AEffGUIEditor* editor);
  bool registerWindowClass();
  void unregisterWindowClass();
  bool resizeWindowChain(std::int32_t width, std::int32_t height);

  AEffGUIEditor* pEditor = nullptr;
  void* pSystemWindow = nullptr;
  CView* pModalView = nullptr;
  CView* pFocusView = nullptr;
  COptionMenu* pOpenMenu = nullptr;
  bool bFirstDraw = true;
  bool bOpenFlag = true;
  bool bDropActive = false;
  bool bUpdatesDisabled = false;
  win::HWND pHwnd = nullptr;
  win::HMODULE pImageLibrary = nullptr;
  CDropTarget* pDropTarget = nullptr;
  bool bAddedWindow = false;
  win::HCURSOR defaultCursor = nullptr;
  bool defaultCursorSaved = false;
  bool classUseTaken = false;
};

}  // namespace VSTGUI
