#pragma once
// Type information and connection points built in code, for the objects of this layer
// that describe themselves to a host (the browser control, test controls): a dispatch
// interface is a list of functions with typed, named parameters; a class names its
// interfaces with their IMPLTYPEFLAG_* bits. There are no type libraries.
#include <string>
#include <vector>

#include "win/api.h"
#include "win/oleauto.h"

namespace PELORIN_PLATFORM_API win {

struct DispParameter {
  std::string name;
  VARTYPE type;     // the element's type; for a pointer, the type pointed to
  bool pointer;     // declared as a pointer (VT_PTR to `type`)
  USHORT idlFlags;  // PARAMFLAG_*
};

struct DispFunction {
  std::string name;
  DISPID id;
  VARTYPE returnType;
  std::vector<DispParameter> parameters;  // in declaration order
};

struct ImplementedType {
  ITypeInfo* info;  // referenced by the class's information
  int flags;        // IMPLTYPEFLAG_*
};

// A TKIND_DISPATCH type of one reference, owned by the caller.
HRESULT CreateDispatchTypeInfo(const IID& iid, const std::string& name, const std::vector<DispFunction>& functions,
                               ITypeInfo** info);
// A TKIND_COCLASS type of one reference; CreateInstance makes the class through
// CoCreateInstance.
HRESULT CreateClassTypeInfo(const CLSID& clsid, const std::string& name, const std::vector<ImplementedType>& types,
                            ITypeInfo** info);

// A connection point for one outgoing dispatch interface. The owner (the container)
// keeps one reference and fires events through it; hosts advise sinks that answer the
// interface id or IDispatch.
class DispatchEventPoint final : public IConnectionPoint {
 public:
  // One reference, owned by the caller. `container` is not referenced: the point lives
  // inside it.
  static DispatchEventPoint* Create(IConnectionPointContainer* container, const IID& iid);

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  // Calls Invoke (DISPATCH_METHOD) on every sink advised at the moment of the call, in
  // advise order; a sink unadvised by an earlier sink's handler is still called, since
  // each call holds its own reference.
  void Fire(DISPID id, DISPPARAMS* params);
  // Drops every sink, as the owner does when it closes.
  void UnadviseAll();
  std::size_t SinkCount() const;

 private:
  DispatchEventPoint(IConnectionPointContainer* container, const IID& iid);
  ~DispatchEventPoint();
  struct Sink {
    DWORD cookie;
    IDispatch* sink;
  };
  ULONG count_ = 1;
  IConnectionPointContainer* container_;
  IID iid_;
  DWORD nextCookie_ = 1;
  std::vector<Sink> sinks_;
};

}  // namespace win
