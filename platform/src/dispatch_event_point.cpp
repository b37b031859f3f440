// A connection point that calls advised dispatch sinks.
#include "win/type_info.h"

namespace win {

DispatchEventPoint* DispatchEventPoint::Create(IConnectionPointContainer* container, const IID& iid) {
  return new DispatchEventPoint(container, iid);
}

DispatchEventPoint::DispatchEventPoint(IConnectionPointContainer* container, const IID& iid)
    : container_(container), iid_(iid) {}

// Drops the references still held on sinks that were never unadvised.
DispatchEventPoint::~DispatchEventPoint() { UnadviseAll(); }

HRESULT DispatchEventPoint::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DispatchEventPoint::AddRef() { return ++count_; }

ULONG DispatchEventPoint::Release() {
  // The count is kept in a local because the member is gone once the object is deleted.
  ULONG left = --count_;
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchEventPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT DispatchEventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = container_;
  // The caller receives a reference of its own and must release it.
  if (container_) container_->AddRef();
  return container_ ? S_OK : E_UNEXPECTED;
}

HRESULT DispatchEventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  IDispatch* dispatch = nullptr;
  // The sink is asked for the connection's own interface first and for plain IDispatch second.
  // Either answer is used as an IDispatch pointer, so the interface must derive from it. The
  // reference QueryInterface returns is kept until the sink is unadvised.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  *cookie = nextCookie_++;
  sinks_.push_back({*cookie, dispatch});
  return S_OK;
}

HRESULT DispatchEventPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->cookie != cookie) continue;
    IDispatch* sink = it->sink;
    // Erased before the release, because releasing may run sink code that calls back into this
    // object and changes the list.
    sinks_.erase(it);
    sink->Release();
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

// Works on a snapshot with its own references, so handlers may advise or unadvise during the loop.
// A sink removed midway still gets this event, and one added midway does not. Results of Invoke
// are ignored, so one failing sink does not stop the others.
void DispatchEventPoint::Fire(DISPID id, DISPPARAMS* params) {
  std::vector<IDispatch*> now;
  for (const Sink& s : sinks_) {
    s.sink->AddRef();
    now.push_back(s.sink);
  }
  AddRef();  // a handler may release the owner and with it this point
  for (IDispatch* sink : now) {
    sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
    sink->Release();
  }
  Release();
}

void DispatchEventPoint::UnadviseAll() {
  std::vector<Sink> gone;
  // The member list is already empty when the first Release runs, so a sink that calls back finds
  // no stale entries.
  gone.swap(sinks_);
  for (const Sink& s : gone) s.sink->Release();
}

std::size_t DispatchEventPoint::SinkCount() const { return sinks_.size(); }

}  // namespace win
