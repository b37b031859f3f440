// The running state of embedded objects, forwarded to the objects that keep one.
#include "win/ole_objects.h"

namespace win {

namespace {

// A null object is an error, but one without IRunnableObject yields S_OK: it keeps no running
// state, so there is nothing to change. The reference from QueryInterface is released after the
// call, whose own result is returned.
template <class Call>
HRESULT WithRunnable(IUnknown* object, Call call) {
  if (!object) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
    return S_OK;
  HRESULT hr = call(runnable);
  runnable->Release();
  return hr;
}

}  // namespace

HRESULT OleRun(IUnknown* object) {
  return WithRunnable(object, [](IRunnableObject* r) { return r->Run(nullptr); });
}

HRESULT OleSetContainedObject(IUnknown* object, BOOL contained) {
  return WithRunnable(object, [&](IRunnableObject* r) { return r->SetContainedObject(contained); });
}

HRESULT OleLockRunning(IUnknown* object, BOOL lock, BOOL lastUnlockCloses) {
  return WithRunnable(object, [&](IRunnableObject* r) { return r->LockRunning(lock, lastUnlockCloses); });
}

}  // namespace win
