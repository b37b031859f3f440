#pragma once
// The event sink a wxActiveX advises on its control's default event interface: each
// call of a known, registered event becomes a wxActiveXEvent, processed at once when the
// event has out or pointer parameters (the handler's values are written back), queued
// otherwise.
#include <atomic>

#include "OleInit.h"
#include "win/oleauto.h"

#include <wx/event.h>

namespace pelremote {

class wxActiveX;
struct FunctionDesc;

class wxActiveXEvents : public win::IDispatch {
 public:
  wxActiveXEvents(wxActiveX* host, const win::IID& iid);

  win::HRESULT QueryInterface(const win::IID& iid, void** object) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;
  win::HRESULT GetTypeInfoCount(win::UINT* count) override;
  win::HRESULT GetTypeInfo(win::UINT index, win::LCID locale, win::ITypeInfo** info) override;
  win::HRESULT GetIDsOfNames(const win::IID& iid, win::LPOLESTR* names, win::UINT count, win::LCID locale,
                             win::DISPID* ids) override;
  win::HRESULT Invoke(win::DISPID id, const win::IID& iid, win::LCID locale, win::WORD flags, win::DISPPARAMS* params,
                      win::VARIANT* result, win::EXCEPINFO* exception, win::UINT* argumentError) override;

  void FireEvent(const FunctionDesc& function, wxEventType type, win::DISPPARAMS* params);

 protected:
  virtual ~wxActiveXEvents() = default;

 private:
  std::atomic<win::LONG> refCount_{0};
  OleInit oleInit_;
  wxActiveX* host_;
  win::IID customIID_;
  bool haveCustomIID_;
};

}  // namespace pelremote
