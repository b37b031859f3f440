/*
 * Turns the control's dispatch calls into toolkit events for the host window. Invoke maps the
 * member id to a description through the host's event table, then the event's name to a registered
 * type, and answers success without an event when either lookup finds nothing. FireEvent rebuilds
 * the arguments as a named list and either processes the event within the call or queues it. The
 * sink lives by its reference count but holds a plain pointer to its host, so the host must exist
 * whenever Invoke runs.
 */
#include "wxActiveXEvents.h"

#include "ActiveXConversions.h"
#include "wxActiveX.h"
#include "wxActiveXEvent.h"

namespace pelremote {

using namespace win;

// The count starts at 0: whoever takes the first reference keeps the sink alive, and the last
// Release deletes it.
wxActiveXEvents::wxActiveXEvents(wxActiveX* host, const IID& iid)
    : host_(host), customIID_(iid), haveCustomIID_(true) {}

HRESULT wxActiveXEvents::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_FAIL;
  *object = nullptr;
  // The event interface itself is a custom dispatch interface: the sink answers it too.
  if (iid == IID_IUnknown || iid == IID_IDispatch || (haveCustomIID_ && iid == customIID_)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG wxActiveXEvents::AddRef() { return static_cast<ULONG>(++refCount_); }

ULONG wxActiveXEvents::Release() {
  if (refCount_ <= 0) return 0;
  // The new count is kept in a local because the member is gone after the delete.
  const LONG left = --refCount_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT wxActiveXEvents::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT wxActiveXEvents::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT wxActiveXEvents::GetIDsOfNames(const IID&, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT wxActiveXEvents::Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                UINT*) {
  if (flags & (DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return E_NOTIMPL;
  const int index = host_->EventIndex(id);
  if (index < 0) return S_OK;
  const FunctionDesc& function = host_->Events()[static_cast<std::size_t>(index)];
  const wxEventType type = RegisteredActiveXEventType(function.name);
  if (type == wxEVT_NULL) return S_OK;  // no window registered this event
  if (host_->EventsHeld()) return S_OK;
  FireEvent(function, type, params);
  return S_OK;
}

void wxActiveXEvents::FireEvent(const FunctionDesc& function, wxEventType type, DISPPARAMS* params) {
  wxActiveXEvent event(type, host_->GetId());
  event.SetEventObject(host_);
  wxVariant& list = event.Params();
  list.ClearList();
  list.SetName(wxString::FromUTF8(function.name));

  std::size_t n = 0;
  if (params) {
    // The smaller of the two counts bounds both arrays when the control passes fewer arguments
    // than its type information describes.
    n = std::min<std::size_t>(function.params.size(), params->cArgs);
    // Arguments come last-first: argument i belongs to parameter n - 1 - i.
    for (std::size_t i = n; i-- > 0;) {
      // With n = 3, i runs 2, 1, 0 and picks parameters 0, 1, 2, so the list grows in declaration
      // order.
      const ParamDesc& described = function.params[n - 1 - i];
      wxVariant value;
      VariantToWx(params->rgvarg[i], value);
      value.SetName(wxString::FromUTF8(described.name));
      list.Append(value);
    }
  }

  // Out values must be in place before Invoke returns to the control, so the handler has to run
  // now rather than from the queue.
  if (function.hasOut) {
    host_->GetEventHandler()->ProcessEvent(event);
    for (std::size_t i = 0; params && i < n; ++i) {
      const ParamDesc& described = function.params[n - 1 - i];
      if (described.IsOut()) WxToVariant(list[n - 1 - i], params->rgvarg[i]);
    }
  } else {
    // The queue takes a clone, so the local event may end with this call.
    host_->GetEventHandler()->AddPendingEvent(event);
  }
}

}  // namespace pelremote
