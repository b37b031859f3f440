/*
 * Hosts a tree of views in a native child window placed inside a window supplied from outside. The
 * window procedure finds its frame through the window's user data and turns messages into calls
 * for mouse, wheel, painting and the open option menu; the frame then passes input to the modal
 * view, the focus view or its children. Views are marked dirty first and redrawn later from idle,
 * once a first paint has happened. Frames share one counted window class, while OLE, the image
 * library and the drop target are set up per frame and given back in the destructor.
 */
#include "vstgui/CFrame.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vst/AEffGUIEditor.h"
#include "vst/AudioEffectX.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDropTarget.h"
#include "vstgui/ImageLibrary.h"
#include "vstgui/COptionMenu.h"
#include "vstgui/COptionMenuScheme.h"
#include "vstgui/CTextEdit.h"
#include "win/cursor.h"
#include "win/dragdrop.h"
#include "win/input.h"
#include "win/menu.h"
#include "win/module.h"
#include "win/ole.h"
#include "win/system_library.h"

namespace VSTGUI {

namespace {

// Process-wide state of this plug-in file's frames.
char g_className[64] = "";
// Counts the frames that hold the window class: the first registers it and the last unregisters
// it.
int g_classUseCount = 0;
// Read when the class is registered, so a later change of the system setting is not noticed while
// any frame still holds the class.
bool g_buttonsSwapped = false;

win::HINSTANCE frameModule() {
  // The address of a static lies inside the module holding this code, so the lookup gives the
  // plug-in's own module and not the host's program.
  static const int anchor = 0;
  return win::ModuleFromAddress(&anchor);
}

// Keeps the frame alive while it dispatches: a control's loop may close the editor.
class HoldFrame {
 public:
  explicit HoldFrame(CFrame* frame) : frame_(frame) { frame_->remember(); }
  // This may be the last reference, so the frame must not be used once the holder is out of scope.
  ~HoldFrame() { frame_->forget(); }
  // A copy would forget a reference it never took.
  HoldFrame(const HoldFrame&) = delete;
  HoldFrame& operator=(const HoldFrame&) = delete;

 private:
  CFrame* frame_;
};

void loadImageLibrary(win::HMODULE& library) {
  ImageLibrary& entries = imageLibrary();
  // Cleared first, so that a library that fails to load leaves null entries and not those of an
  // earlier load.
  entries.alphaBlend = nullptr;
  entries.transparentBlt = nullptr;
  library = win::LoadLibrary("msimg32.dll");
  if (!library) return;
  entries.alphaBlend = reinterpret_cast<AlphaBlendProc>(win::GetProcAddress(library, "AlphaBlend"));
  win::OSVERSIONINFO version{};
  // GetVersionEx needs the structure's size filled in, or it fails. In that case alphaBlend stays
  // set and transparentBlt stays null.
  version.dwOSVersionInfoSize = sizeof version;
  if (!win::GetVersionEx(&version)) return;
  entries.osVersion.platformId = version.dwPlatformId;
  entries.osVersion.majorVersion = version.dwMajorVersion;
  entries.osVersion.minorVersion = version.dwMinorVersion;
  // Platform 1 is the Windows 95 line and 2 the NT line, so TransparentBlt is looked up on NT
  // systems only and stays null elsewhere.
  if (version.dwPlatformId > 1)
    entries.transparentBlt = reinterpret_cast<TransparentBltProc>(win::GetProcAddress(library, "TransparentBlt"));
}

int width(const win::RECT& r) { return r.right - r.left; }
int height(const win::RECT& r) { return r.bottom - r.top; }

}  // namespace

bool CFrame::buttonsSwapped() { return g_buttonsSwapped; }

const char* CFrame::getClassName() { return g_className; }

// Creates the child window at once. With a null parent initFrame returns false and the frame is
// left without a window.
CFrame::CFrame(const CRect& rect, void* systemWindow, AEffGUIEditor* editor) : CViewContainer(rect, nullptr, nullptr) {
  pSystemWindow = systemWindow;
  setUpFrame(editor);
  initFrame(systemWindow);
}

// Makes no window yet. The bAddedWindow flag is what lets open and close act on this frame;
// without it both return false.
CFrame::CFrame(const CRect& rect, const char*, AEffGUIEditor* editor, std::int32_t)
    : CViewContainer(rect, nullptr, nullptr) {
  setUpFrame(editor);
  bOpenFlag = false;
  bAddedWindow = true;
}

void CFrame::setUpFrame(AEffGUIEditor* editor) {
  pEditor = editor;
  pParentFrame = this;
  // RegisterDragDrop needs OLE initialised on this thread, so this has to run before initFrame,
  // which activates the drop target. The destructor makes the matching OleUninitialize call.
  win::OleInitialize(nullptr);
  loadImageLibrary(pImageLibrary);
}

CFrame::~CFrame() {
  if (pModalView) removeView(pModalView, false);
  pModalView = nullptr;
  setCursor(kCursorDefault);
  // Revoking the drop target needs both OLE and the window, so it comes before either is taken
  // down.
  setDropActive(false);
  win::OleUninitialize();
  if (pImageLibrary) win::FreeLibrary(pImageLibrary);
  pImageLibrary = nullptr;
  if (pHwnd) {
    // The host may have destroyed its window, and ours with it, already.
    if (win::IsWindow(pHwnd)) {
      // With the user data cleared, the messages DestroyWindow sends find no frame and get default
      // handling instead of reaching a half-destroyed object.
      win::SetWindowLongPtr(pHwnd, win::GWLP_USERDATA, 0);
      win::DestroyWindow(pHwnd);
    }
    pHwnd = nullptr;
  }
  // With the frame window gone, the popup's end has no one to tell.
  if (COptionMenu* open = pOpenMenu) {
    pOpenMenu = nullptr;
    open->abandonPopup();
  }
  // Windows refuses to unregister a class that still has windows, so this follows DestroyWindow.
  if (classUseTaken) unregisterWindowClass();
  if (bAddedWindow) close();
  // Children go while this is still a frame, so that what they ask of it is answered.
  pFocusView = nullptr;
  removeAll(true);
}

bool CFrame::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CFrame") == 0) return true;
  return CViewContainer::isTypeOf(className);
}

// ---- window

bool CFrame::registerWindowClass() {
  if (g_classUseCount++ == 0) {
    // CS_GLOBALCLASS makes the name visible to the whole process, so the module's address is
    // worked into it to keep two plug-in files from claiming the same one.
    std::snprintf(g_className, sizeof g_className, "Plugin%p", static_cast<void*>(frameModule()));
    win::WNDCLASS wc{};
    wc.style = win::CS_GLOBALCLASS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = frameModule();
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    wc.hbrBackground = win::GetSysColorBrush(win::COLOR_BTNFACE);
    wc.lpszClassName = g_className;
    win::RegisterClass(&wc);
    g_buttonsSwapped = win::GetSystemMetrics(win::SM_SWAPBUTTON) > 0;
  }
  classUseTaken = true;
  return true;
}

void CFrame::unregisterWindowClass() {
  // initFrame gives the use back when it can't create the window; the cleared flag then keeps the
  // destructor from counting down a second time.
  classUseTaken = false;
  if (g_classUseCount > 0 && --g_classUseCount == 0) win::UnregisterClass(g_className, frameModule());
}

bool CFrame::initFrame(void* systemWindow) {
  if (!systemWindow) return false;
  // A frame takes one use of the class at most, however often its window is created.
  if (!classUseTaken) registerWindowClass();
  pHwnd = win::CreateWindowEx(
      0, g_className, "Window", win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN, 0, 0,
      size.width(), size.height(), static_cast<win::HWND>(systemWindow), nullptr, frameModule(), nullptr);
  if (!pHwnd) {
    unregisterWindowClass();
    return false;
  }
  // Until this is set windowProc finds no frame, so messages sent during CreateWindowEx get
  // default handling.
  win::SetWindowLongPtr(pHwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  setDropActive(true);
  return true;
}

win::LRESULT CFrame::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  auto* frame = reinterpret_cast<CFrame*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  if (!frame) return win::DefWindowProc(hwnd, message, wParam, lParam);
  // A case that breaks leaves the message to DefWindowProc at the end.
  switch (message) {
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN: {
      HoldFrame hold(frame);
      CDrawContext* context = new CDrawContext(frame, nullptr, hwnd);
      CPoint where(win::LOWORD(static_cast<std::uintptr_t>(lParam)), win::HIWORD(static_cast<std::uintptr_t>(lParam)));
      // Here -1 stands for buttons not yet known; mouse then asks the context for them.
      frame->mouse(context, where, -1);
      context->forget();
      return 0;
    }
    case win::WM_MOUSEWHEEL: {
      HoldFrame hold(frame);
      // The message carries the pointer in screen coordinates.
      win::POINT p{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
      win::ScreenToClient(hwnd, &p);
      CPoint where(p.x, p.y);
      // One notch of the wheel is 120 units, so a delta of 240 gives 2.0 and one of -60 gives
      // -0.5.
      float distance = static_cast<float>(win::GET_WHEEL_DELTA_WPARAM(wParam)) / 120.f;
      CDrawContext* context = new CDrawContext(frame, nullptr, hwnd);
      frame->onWheel(context, where, distance);
      context->forget();
      // DefWindowProc passes the wheel message on to the parent window, so the host sees it as
      // well.
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
    case win::WM_DESTROY:
      // The window may be destroyed from outside while the frame lives on. Marked closed, the
      // frame ignores update, idle and size requests; pHwnd is kept, and the destructor tests it
      // with IsWindow.
      frame->setOpenFlag(false);
      frame->setParentSystemWindow(nullptr);
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    case win::WM_PAINT: {
      win::RECT update;
      if (!win::GetUpdateRect(hwnd, &update, win::FALSE)) break;
      win::PAINTSTRUCT paint;
      win::HDC dc = win::BeginPaint(hwnd, &paint);
      CDrawContext* context = new CDrawContext(frame, dc, hwnd);
      frame->drawRect(context, CRect(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom));
      // The context draws into the paint DC, which is no longer valid after EndPaint, so it has to
      // go first.
      context->forget();
      win::EndPaint(hwnd, &paint);
      return 0;
    }
    case win::WM_COMMAND:
      // A choice in the open option menu's popup.
      if (COptionMenu* open = frame->getOpenMenu(); open && win::HIWORD(wParam) == 0 && lParam == 0) {
        // A zero high word with a null lParam marks a menu command, as opposed to an accelerator
        // or a control's notification; the low word is the item's id.
        open->popupChosen(win::LOWORD(wParam));
        return 0;
      }
      break;
    case win::WM_EXITMENULOOP:
      if (COptionMenu* open = frame->getOpenMenu()) {
        HoldFrame hold(frame);
        open->popupClosed();
        return 0;
      }
      break;
    case win::WM_MEASUREITEM:
    case win::WM_DRAWITEM: {
      // Owner-drawn items of the open option menu's popup, drawn by its scheme.
      COptionMenu* open = frame->getOpenMenu();
      CView* focus = frame->getFocusView();
      // With no open menu recorded, a focused option menu stands in. The type check is what makes
      // the cast valid.
      if (!open && focus && focus->isTypeOf("COptionMenu")) open = static_cast<COptionMenu*>(focus);
      if (!open) break;
      COptionMenuScheme* scheme = open->drawingScheme();
      if (!scheme) break;
      if (message == win::WM_MEASUREITEM) {
        auto* item = reinterpret_cast<win::MEASUREITEMSTRUCT*>(lParam);
        if (!item || item->CtlType != win::ODT_MENU || !item->itemData) break;
        CDrawContext* context = new CDrawContext(frame, nullptr, hwnd);
        CPoint itemSize;
        // The item's data pointer is taken as its text, so whoever fills the popup must store a C
        // string there that outlives the popup.
        scheme->getItemSize(reinterpret_cast<const char*>(item->itemData), context, itemSize);
        context->forget();
        item->itemWidth = static_cast<win::UINT>(itemSize.h);
        item->itemHeight = static_cast<win::UINT>(itemSize.v);
        return 1;
      }
      auto* item = reinterpret_cast<win::DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlType != win::ODT_MENU || !item->itemData) break;
      // Translates the system's state bits into the scheme's own: an item both checked and
      // highlighted gives kChecked | kSelected, while grayed and disabled both end up as
      // kDisabled.
      std::int32_t state = 0;
      if (item->itemState & win::ODS_CHECKED) state |= COptionMenuScheme::kChecked;
      if (item->itemState & (win::ODS_GRAYED | win::ODS_DISABLED)) state |= COptionMenuScheme::kDisabled;
      if (item->itemState & win::ODS_SELECTED) state |= COptionMenuScheme::kSelected;
      CDrawContext* context = new CDrawContext(frame, item->hDC, nullptr);
      const CRect rect(item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
      scheme->drawItem(reinterpret_cast<const char*>(item->itemData), static_cast<std::int32_t>(item->itemID), state,
                       context, rect);
      context->forget();
      return 1;
    }
    case win::WM_CTLCOLOREDIT: {
      CView* focus = frame->getFocusView();
      if (!focus || !focus->isTypeOf("CTextEdit")) break;
      auto* edit = static_cast<CTextEdit*>(focus);
      // The wParam is the edit control's DC. Windows paints the field's background with the
      // returned brush and does not free it, so the brush stays with the toolkit.
      return reinterpret_cast<win::LRESULT>(edit->editFieldBrush(reinterpret_cast<win::HDC>(wParam)));
    }
    default:
      break;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// The caller owns the result and must forget it.
CDrawContext* CFrame::createDrawContext() { return new CDrawContext(this, nullptr, pHwnd); }

// Returns true only when this very call creates the window. A frame that is already open has its
// window's grandparent raised instead, and the result is false.
bool CFrame::open(CPoint*) {
  if (!bAddedWindow) return false;
  if (bOpenFlag) {
    win::HWND outer = win::GetParent(win::GetParent(pHwnd));
    if (outer) win::BringWindowToTop(outer);
    return false;
  }
  if (pSystemWindow && initFrame(pSystemWindow)) bOpenFlag = true;
  return bOpenFlag;
}

bool CFrame::close() {
  if (!bAddedWindow || !bOpenFlag || !pSystemWindow) return false;
  // Only the link to the parent is dropped here; destroying the child window is left to the
  // destructor.
  pSystemWindow = nullptr;
  return true;
}

// ---- editor links

void CFrame::doIdleStuff() {
  if (pEditor) pEditor->doIdleStuff();
}

std::uint32_t CFrame::getTicks() const { return pEditor ? static_cast<std::uint32_t>(pEditor->getTicks()) : 0; }

// The knob mode is shared by the whole editor class; the pointer merely decides whether it is
// asked for.
std::int32_t CFrame::getKnobMode() const { return pEditor ? AEffGUIEditor::getKnobMode() : 0; }

void CFrame::beginEdit(std::int32_t index) {
  if (pEditor) pEditor->beginEdit(index);
}

void CFrame::endEdit(std::int32_t index) {
  if (pEditor) pEditor->endEdit(index);
}

// ---- drawing

void CFrame::draw(CDrawContext* context) {
  // Lifts the block in idle, which draws nothing before the first paint.
  bFirstDraw = false;
  if (context) CViewContainer::draw(context);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
  bFirstDraw = false;
  bool own = context == nullptr;
  if (own) context = createDrawContext();
  CRect oldClip;
  context->getClipRect(oldClip);
  CRect clip = updateRect;
  // Drawing is confined to the overlap of both areas: an update of (0, 0, 100, 50) under an old
  // clip of (20, 0, 200, 200) leaves (20, 0, 100, 50).
  clip.bound(oldClip);
  context->setClipRect(clip);
  if (updateRect.width() > 0 && updateRect.height() > 0) CViewContainer::drawRect(context, updateRect);
  // The context may be the caller's, so its clip is put back.
  context->setClipRect(oldClip);
  if (own) context->forget();
}

void CFrame::drawView(CView* view) {
  // A view that is not a child of this frame is not drawn alone; the whole frame is drawn instead.
  if (view && !isChild(view)) view = nullptr;
  CDrawContext* context = createDrawContext();
  if (view)
    view->draw(context);
  else
    draw(context);
  context->forget();
}

void CFrame::invalidate(const CRect& rect) {
  // Nothing is drawn here. The overlapping children are only marked, and a later update redraws
  // them.
  for (Entry* e = pFirstView; e; e = e->next)
    if (e->view->size.rectOverlap(rect)) e->view->setDirty(true);
}

void CFrame::update(CDrawContext* context) {
  if (!bOpenFlag || bUpdatesDisabled || !context) return;
  // A frame that is dirty itself is drawn whole, which covers its children, so the walk below is
  // skipped.
  if (bDirty) {
    draw(context);
    setDirty(false);
    return;
  }
  CRect oldClip;
  context->getClipRect(oldClip);
  if (pModalView && pModalView->isDirty()) pModalView->update(context);
  for (Entry* e = pFirstView; e; e = e->next) {
    // Each child is clipped to its own rectangle within the old clip, so it can't paint over its
    // neighbours.
    CRect clip = e->view->size;
    clip.bound(oldClip);
    context->setClipRect(clip);
    e->view->update(context);
  }
  context->setClipRect(oldClip);
}

void CFrame::idle() {
  if (!bOpenFlag || bFirstDraw || !isDirty()) return;
  CDrawContext* context = createDrawContext();
  update(context);
  context->forget();
}

bool CFrame::setUpdatesDisabled(bool disabled) {
  // The earlier state is returned so that nested callers can restore it. Views marked dirty in the
  // meantime keep their mark, since update returns before clearing it.
  bool previous = bUpdatesDisabled;
  bUpdatesDisabled = disabled;
  return previous;
}

// ---- input

void CFrame::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  // The old focus view loses the focus before the click is delivered, so it can finish its work
  // first.
  setFocusView(nullptr);
  if (buttons == -1 && context) buttons = context->getMouseButtons();
  if (pModalView) {
    // While a modal view is up, clicks outside it are swallowed by the return below.
    if (pModalView->hitTest(where, buttons)) pModalView->mouse(context, where, buttons);
    return;
  }
  CViewContainer::mouse(context, where, buttons);
}

std::int32_t CFrame::onKeyDown(VstKeyCode& keyCode) {
  // The focus view is asked first, then the modal view, and -1 means not handled. An unhandled Tab
  // moves the focus, backwards with Shift: it yields 1 if a view took the focus and -1 if none
  // did.
  std::int32_t result = pFocusView ? pFocusView->onKeyDown(keyCode) : -1;
  if (result == -1 && pModalView) result = pModalView->onKeyDown(keyCode);
  if (result == -1 && keyCode.virt == VKEY_TAB)
    result = advanceNextFocusView(pFocusView, (keyCode.modifier & MODIFIER_SHIFT) != 0) ? 1 : -1;
  return result;
}

std::int32_t CFrame::onKeyUp(VstKeyCode& keyCode) {
  std::int32_t result = pFocusView ? pFocusView->onKeyUp(keyCode) : -1;
  if (result == -1 && pModalView) result = pModalView->onKeyUp(keyCode);
  return result;
}

bool CFrame::onWheel(CDrawContext* context, const CPoint& where, std::int32_t axis, float distance) {
  // A modal view takes the wheel wherever the pointer is.
  CView* target = pModalView ? pModalView : getViewAt(where, false);
  if (!target) return false;
  bool own = context == nullptr;
  if (own) context = createDrawContext();
  // The handler may cause the view to be removed, so it is held until the call is over.
  target->remember();
  bool result = target->onWheel(context, where, axis, distance);
  target->forget();
  if (own) context->forget();
  return result;
}

bool CFrame::onWheel(CDrawContext* context, const CPoint& where, float distance) {
  return onWheel(context, where, 1, distance);
}

bool CFrame::getCurrentLocation(CPoint& where) const {
  win::POINT p{0, 0};
  win::GetCursorPos(&p);
  if (pHwnd) {
    win::POINT origin{0, 0};
    win::ClientToScreen(pHwnd, &origin);
    // Turns screen into client coordinates: a cursor at (500, 300) with the client origin at (420,
    // 250) gives (80, 50). Without a window the screen position is returned as it is.
    p.x -= origin.x;
    p.y -= origin.y;
  }
  where = CPoint(p.x, p.y);
  return true;
}

CView* CFrame::getCurrentView() const {
  if (pModalView) return pModalView;
  return CViewContainer::getCurrentView();
}

// ---- focus and modal view

void CFrame::setFocusView(CView* view) {
  CView* old = pFocusView;
  // Changed before looseFocus is called, so code run by the old view already finds the new focus
  // in place.
  pFocusView = view;
  if (view && view->wantsFocus()) view->setDirty();
  if (old) {
    old->looseFocus();
    if (old->wantsFocus()) old->setDirty();
  }
}

bool CFrame::advanceNextFocusView(CView* oldFocus, bool reverse) {
  // Focus does not move among the frame's views while a modal view is up.
  if (pModalView) return false;
  if (!oldFocus) {
    if (!pFocusView) return CViewContainer::advanceNextFocusView(nullptr, reverse);
    oldFocus = pFocusView;
  }
  if (isChild(oldFocus)) {
    if (CViewContainer::advanceNextFocusView(oldFocus, reverse)) return true;
    // Past the last view the focus is cleared, so the next Tab starts over from the beginning, or
    // from the end when going in reverse.
    setFocusView(nullptr);
    return false;
  }
  CView* from = oldFocus;
  CView* parent = oldFocus->getParentView();
  // The old focus sits in a nested container. Each enclosing container is asked to move on from
  // the child the walk came up through, until one of them finds a view.
  while (parent && parent->isTypeOf("CViewContainer")) {
    if (static_cast<CViewContainer*>(parent)->advanceNextFocusView(from, reverse)) return true;
    from = parent;
    parent = parent->getParentView();
  }
  return CViewContainer::advanceNextFocusView(oldFocus, reverse);
}

bool CFrame::setModalView(CView* view) {
  // One modal view at a time: the current one has to be cleared with null before another can be
  // set.
  if (view && pModalView) return false;
  if (pModalView) removeView(pModalView, false);
  pModalView = view;
  if (view) addView(view);
  return true;
}

// ---- size and position

bool CFrame::setSize(std::int32_t w, std::int32_t h) {
  if (!bOpenFlag) return false;
  if (w == size.width() && h == size.height()) return false;
  if (pEditor) {
    auto* effect = dynamic_cast<AudioEffectX*>(pEditor->getEffect());
    char canDo[] = "sizeWindow";
    // The host is asked first. If it resizes its own window, only the child window has to follow;
    // otherwise the chain of parents is resized by hand.
    if (effect && effect->canHostDo(canDo) && effect->sizeWindow(w, h)) {
      size.right = size.left + w;
      size.bottom = size.top + h;
      win::SetWindowPos(pHwnd, nullptr, 0, 0, w, h, win::SWP_NOMOVE | win::SWP_NOZORDER);
      return true;
    }
  }
  return resizeWindowChain(w, h);
}

bool CFrame::resizeWindowChain(std::int32_t w, std::int32_t h) {
  size.right = size.left + w;
  size.bottom = size.top + h;
  // Twice the width of a fixed window border. Once the width surplus equals this, the walk has
  // reached the bordered window around the editor and stops.
  const int allowance = 2 * win::GetSystemMetrics(win::SM_CYFIXEDFRAME);
  int dw = 0, dh = 0;
  win::HWND window = pHwnd;
  while (dw != allowance && window) {
    win::HWND parent = win::GetParent(window);
    if (!parent) break;
    char className[1024] = "";
    win::GetClassName(parent, className, sizeof className);
    // An MDIClient is the area that holds a program's document windows and must keep its size, so
    // the window inside it is the last one resized.
    if (strcasecmp(className, "MDIClient") == 0) break;
    win::RECT own{}, outer{};
    // Both rectangles are read before the window is resized, so their difference is the margin of
    // the old layout.
    win::GetWindowRect(window, &own);
    win::GetWindowRect(parent, &outer);
    win::SetWindowPos(window, nullptr, 0, 0, w + dw, h + dh, win::SWP_NOMOVE | win::SWP_NOZORDER);
    dw += width(outer) - width(own);
    dh += height(outer) - height(own);
    // A parent this much larger belongs to the host.
    if (dw > 80 || dh > 80) return true;
    if (dw < 0) dw = 0;
    if (dh < 0) dh = 0;
    window = parent;
  }
  // The loop leaves the outermost window still to be sized. For a new size of 400 x 300, an old
  // child of 300 x 200 in a parent of 306 x 226 gives dw 6 and dh 26, so the parent becomes 406 x
  // 326.
  if (window) win::SetWindowPos(window, nullptr, 0, 0, w + dw, h + dh, win::SWP_NOMOVE | win::SWP_NOZORDER);
  CRect all(0, 0, w, h);
  // The base version is called because the frame's own override would lead back into setSize.
  CViewContainer::setViewSize(all);
  return true;
}

// Only the width and height count; the rectangle's position is ignored.
void CFrame::setViewSize(CRect& rect) { setSize(rect.width(), rect.height()); }

bool CFrame::getSize(CRect& rect) const {
  if (!bOpenFlag) return false;
  // Reports the rectangle of the frame's parent window, not of the frame, relative to the window
  // two levels above that parent, or to the screen if there is none.
  win::HWND w1 = win::GetParent(pHwnd);
  win::HWND w3 = win::GetParent(win::GetParent(w1));
  win::RECT r{};
  win::GetWindowRect(w1, &r);
  win::POINT topLeft{r.left, r.top};
  if (w3) win::ScreenToClient(w3, &topLeft);
  rect = CRect(topLeft.x, topLeft.y, topLeft.x + width(r), topLeft.y + height(r));
  return true;
}

bool CFrame::getSize(CRect* rect) const { return rect && getSize(*rect); }

bool CFrame::getPosition(std::int32_t& x, std::int32_t& y) const {
  if (!bOpenFlag) return false;
  win::HWND outer = getOuterWindow();
  if (!outer) return false;
  win::RECT r{};
  win::GetWindowRect(outer, &r);
  win::POINT topLeft{r.left, r.top};
  // The position is relative to the outer window's parent, or to the screen for a top-level
  // window.
  if (win::HWND parent = win::GetParent(outer)) win::ScreenToClient(parent, &topLeft);
  x = topLeft.x;
  y = topLeft.y;
  return true;
}

bool CFrame::setPosition(std::int32_t, std::int32_t) { return false; }

win::HWND CFrame::getOuterWindow() const {
  win::HWND window = pHwnd;
  while (window) {
    if (win::GetWindowLong(window, win::GWL_STYLE) & static_cast<win::LONG>(win::WS_CAPTION)) return window;
    win::HWND parent = win::GetParent(window);
    if (!parent) return window;
    win::RECT own{}, outer{};
    win::GetWindowRect(window, &own);
    win::GetWindowRect(parent, &outer);
    // A parent more than 60 pixels different in either direction is not a mere border around this
    // window. A 400 x 300 window in a 406 x 326 parent climbs on; in a 1000 x 700 parent it is the
    // answer.
    if (std::abs(width(outer) - width(own)) > 60 || std::abs(height(outer) - height(own)) > 60) return window;
    window = parent;
  }
  return nullptr;
}

// ---- drag and drop, cursor

bool CFrame::setDropActive(bool active) {
  if (!active && !bDropActive) return true;
  if (!pHwnd) return false;
  // An existing target is removed even when activating, so a repeated call registers a fresh one
  // and does not fail on a window already registered.
  if (pDropTarget) {
    // The registration holds one reference and the frame another; each lets go of its own.
    // A destroyed window has dropped its registration already.
    if (win::IsWindow(pHwnd)) win::RevokeDragDrop(pHwnd);
    pDropTarget->Release();
    pDropTarget = nullptr;
  }
  if (active) {
    pDropTarget = new CDropTarget(this);
    win::RegisterDragDrop(pHwnd, pDropTarget);
  }
  bDropActive = active;
  return true;
}

void CFrame::setCursor(CCursorType type) {
  // The cursor found on the first call is kept as the one to go back to, so it must be saved
  // before any change is made.
  if (!defaultCursorSaved) {
    defaultCursor = win::GetCursor();
    defaultCursorSaved = true;
  }
  const char* id = nullptr;
  switch (type) {
    case kCursorWait:
      id = win::IDC_WAIT;
      break;
    case kCursorHSize:
      id = win::IDC_SIZEWE;
      break;
    case kCursorVSize:
      id = win::IDC_SIZENS;
      break;
    case kCursorSizeAll:
      id = win::IDC_SIZEALL;
      break;
    case kCursorNESWSize:
      id = win::IDC_SIZENESW;
      break;
    case kCursorNWSESize:
      id = win::IDC_SIZENWSE;
      break;
    case kCursorNotAllowed:
      id = win::IDC_NO;
      break;
    case kCursorHand:
      id = win::IDC_HAND;
      break;
    // kCursorDefault and types not listed leave the id null, which brings back the saved cursor.
    default:
      break;
  }
  win::SetCursor(id ? win::LoadCursor(nullptr, id) : defaultCursor);
}

}  // namespace VSTGUI
