#pragma once
// The frame window's OLE drop target: wraps each drag in a CDragContainer and hands it to
// the frame, which passes it to the view under the pointer.
#include <cstdint>

#include "win/dragdrop.h"

namespace VSTGUI {

class CFrame;

class CDropTarget : public win::IDropTarget {
 public:
  // Starts with one reference, its creator's; registration takes one of its own.
  explicit CDropTarget(CFrame* frame);
  virtual ~CDropTarget();

  win::HRESULT QueryInterface(const win::IID& iid, void** object) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;
  win::HRESULT DragEnter(win::IDataObject* data, win::DWORD keyState, win::POINTL point, win::DWORD* effect) override;
  win::HRESULT DragOver(win::DWORD keyState, win::POINTL point, win::DWORD* effect) override;
  win::HRESULT DragLeave() override;
  win::HRESULT Drop(win::IDataObject* data, win::DWORD keyState, win::POINTL point, win::DWORD* effect) override;

 private:
  std::int32_t refCount = 1;
  CFrame* pFrame;
};

}  // namespace VSTGUI
