/*
 * Each object initialises OLE for itself, while all share one counted task allocator, which is
 * fetched when none is held and OleInitialize returned S_OK.
 */
#include "OleInit.h"

#include "win/ole.h"

namespace pelremote {

namespace {

win::IMalloc* allocator = nullptr;

}  // namespace

OleInit::OleInit() {
  const win::HRESULT hr = win::OleInitialize(nullptr);
  if (allocator)
    allocator->AddRef();
  else if (hr == win::S_OK)
    win::CoGetMalloc(win::MEMCTX_TASK, &allocator);
}

OleInit::~OleInit() {
  if (allocator && allocator->Release() == 0) allocator = nullptr;
  win::OleUninitialize();
}

win::IMalloc* OleInit::Allocator() { return allocator; }

}  // namespace pelremote
