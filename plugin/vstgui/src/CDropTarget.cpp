/*
 * Receives OLE drag-and-drop calls for a frame's window and hands them to the frame as toolkit
 * drag events. Entering wraps the data object in a container that becomes the current drag;
 * moving, leaving and dropping look that container up again, and the last two end it. The handlers
 * borrow a drawing context from the frame to find the pointer and forget it before they return.
 */
#include "vstgui/CDropTarget.h"

#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

namespace {

// Ends the drag in progress, if any.
void dropCurrentContainer() {
  if (CDragContainer* drag = currentDragContainer()) {
    // Cleared before the reference goes, so no one can look up a container that forget may just
    // have destroyed.
    setCurrentDragContainer(nullptr);
    drag->forget();
  }
}

}  // namespace

CDropTarget::CDropTarget(CFrame* frame) : pFrame(frame) {}

CDropTarget::~CDropTarget() = default;

win::HRESULT CDropTarget::QueryInterface(const win::IID& iid, void** object) {
  if (!object) return win::E_POINTER;
  if (iid == win::IID_IDropTarget || iid == win::IID_IUnknown) {
    *object = this;
    // The caller receives a reference of its own and must give it back through Release.
    AddRef();
    return win::S_OK;
  }
  *object = nullptr;
  return win::E_NOINTERFACE;
}

win::ULONG CDropTarget::AddRef() { return static_cast<win::ULONG>(++refCount); }

win::ULONG CDropTarget::Release() {
  if (--refCount <= 0) {
    // No member may be touched after this, which is why the zero is returned as a literal.
    delete this;
    return 0;
  }
  return static_cast<win::ULONG>(refCount);
}

// No view of the toolkit takes the data away from its source, so a drag is offered as a
// copy, never as a move that would let the source delete its originals.
win::HRESULT CDropTarget::DragEnter(win::IDataObject* data, win::DWORD, win::POINTL, win::DWORD* effect) {
  if (!data || !pFrame) {
    if (effect) *effect = win::DROPEFFECT_NONE;
    return win::S_OK;
  }
  // A drag that ended without a leave or a drop would still be current, so it is let go before the
  // new one takes its place.
  dropCurrentContainer();
  auto* drag = new CDragContainer(data);
  setCurrentDragContainer(drag);
  CDrawContext* context = pFrame->createDrawContext();
  CPoint where;
  pFrame->getMouseLocation(context, where);
  pFrame->onDragEnter(context, drag, where);
  context->forget();
  if (effect) *effect = win::DROPEFFECT_COPY;
  return win::S_OK;
}

win::HRESULT CDropTarget::DragOver(win::DWORD, win::POINTL, win::DWORD* effect) {
  CDragContainer* drag = currentDragContainer();
  if (!drag || !pFrame) return win::S_OK;
  CDrawContext* context = pFrame->createDrawContext();
  CPoint where;
  pFrame->getMouseLocation(context, where);
  pFrame->onDragMove(context, drag, where);
  context->forget();
  if (effect) *effect = win::DROPEFFECT_COPY;
  return win::S_OK;
}

win::HRESULT CDropTarget::DragLeave() {
  CDragContainer* drag = currentDragContainer();
  if (!drag || !pFrame) return win::S_OK;
  CDrawContext* context = pFrame->createDrawContext();
  CPoint where;
  pFrame->getMouseLocation(context, where);
  pFrame->onDragLeave(context, drag, where);
  context->forget();
  dropCurrentContainer();
  return win::S_OK;
}

win::HRESULT CDropTarget::Drop(win::IDataObject*, win::DWORD, win::POINTL, win::DWORD* effect) {
  // The data argument goes unused, because the container made in DragEnter already wraps the
  // dragged data.
  CDragContainer* drag = currentDragContainer();
  if (!drag || !pFrame) return win::S_OK;
  CDrawContext* context = pFrame->createDrawContext();
  CPoint where;
  pFrame->getMouseLocation(context, where);
  bool taken = pFrame->onDrop(context, drag, where);
  context->forget();
  dropCurrentContainer();
  if (effect) *effect = taken ? win::DROPEFFECT_COPY : win::DROPEFFECT_NONE;
  return win::S_OK;
}

}  // namespace VSTGUI
