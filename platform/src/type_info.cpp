// Type information built in code: dispatch interfaces and classes.
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "win/dragdrop.h"
#include "win/type_info.h"

namespace win {

namespace {

// A name the caller passes as zero-terminated units.
std::string NarrowOleText(const OLECHAR* wide) {
  // A null pointer leaves count at 0, so it reads as an empty name.
  UINT count = 0;
  while (wide && wide[count]) ++count;
  return Utf8FromUnits(wide, count);
}

// A function description handed out, with the storage its pointers point into.
struct HandedFuncDesc {
  FUNCDESC desc;
  // Sized once before addresses are taken, because desc points into both vectors and a later
  // resize could move their elements.
  std::vector<ELEMDESC> params;
  std::vector<TYPEDESC> pointees;
};

// Answers type queries from two tables: functions describes a dispatch interface, implemented
// lists the interfaces of a class. The factories below fill one table before handing the object
// out; the methods then just read them, so Find can return pointers into functions.
class BuiltTypeInfo final : public ITypeInfo {
 public:
  BuiltTypeInfo(TYPEKIND kind, const GUID& guid, std::string name) : kind_(kind), guid_(guid), name_(std::move(name)) {}

  std::vector<DispFunction> functions;
  std::vector<ImplementedType> implemented;

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITypeInfo) {
      *object = static_cast<ITypeInfo*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1 for the creator, so the factories hand the object out without another
  // AddRef.
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The result of the decrement is kept in a local because count_ is gone once the object
    // deletes itself.
    ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetTypeAttr(TYPEATTR** attributes) override {
    if (!attributes) return E_INVALIDARG;
    // Value-initialised, so fields not set below read as zero. ReleaseTypeAttr deletes this block.
    auto* a = new TYPEATTR{};
    a->guid = guid_;
    a->memidConstructor = DISPID_UNKNOWN;
    a->memidDestructor = DISPID_UNKNOWN;
    a->typekind = kind_;
    a->cFuncs = static_cast<WORD>(functions.size());
    a->cImplTypes = static_cast<WORD>(implemented.size());
    a->cbAlignment = alignof(void*);
    a->wMajorVerNum = 1;
    *attributes = a;
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR* attributes) override { delete attributes; }

  HRESULT GetFuncDesc(UINT index, FUNCDESC** description) override {
    if (!description) return E_INVALIDARG;
    *description = nullptr;
    if (index >= functions.size()) return TYPE_E_ELEMENTNOTFOUND;
    const DispFunction& f = functions[index];
    auto handed = std::make_unique<HandedFuncDesc>();
    // Both vectors get their final size here. The loop stores addresses of pointees elements,
    // which must not move afterwards.
    handed->params.resize(f.parameters.size());
    handed->pointees.resize(f.parameters.size());
    for (std::size_t i = 0; i < f.parameters.size(); ++i) {
      const DispParameter& p = f.parameters[i];
      ELEMDESC& e = handed->params[i];
      std::memset(&e, 0, sizeof e);
      // A pointer parameter takes two levels: the element says VT_PTR and lptdesc leads to the
      // pointed-to type. A pointer to VT_I4, for example, has VT_PTR in e.tdesc.vt and VT_I4 in
      // pointees[i].vt.
      if (p.pointer) {
        handed->pointees[i].vt = p.type;
        e.tdesc.lptdesc = &handed->pointees[i];
        e.tdesc.vt = VT_PTR;
      } else {
        e.tdesc.vt = p.type;
      }
      e.paramdesc.wParamFlags = p.idlFlags;
    }
    FUNCDESC& d = handed->desc;
    std::memset(&d, 0, sizeof d);
    d.memid = f.id;
    // A function without parameters gets a null array pointer, matching cParams of 0.
    d.lprgelemdescParam = handed->params.empty() ? nullptr : handed->params.data();
    d.funckind = FUNC_DISPATCH;
    d.invkind = INVOKE_FUNC;
    d.callconv = CC_STDCALL;
    d.cParams = static_cast<SHORT>(f.parameters.size());
    d.elemdescFunc.tdesc.vt = f.returnType;
    // The description is the first member, so the pointer handed out finds its storage.
    *description = &handed.release()->desc;
    return S_OK;
  }
  // Accepts just pointers from GetFuncDesc: the cast back to HandedFuncDesc relies on desc being
  // its first member, and the delete frees the parameter arrays too.
  void ReleaseFuncDesc(FUNCDESC* description) override { delete reinterpret_cast<HandedFuncDesc*>(description); }

  HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const DispFunction* f = Find(id);
    if (!f) return TYPE_E_ELEMENTNOTFOUND;
    // The function's name comes first, then its parameters in order. With two parameters and
    // maxNames of 2, the caller gets the function name and the first parameter, and count is 2.
    std::vector<std::string> all{f->name};
    for (const DispParameter& p : f->parameters) all.push_back(p.name);
    for (const std::string& n : all) {
      if (*count >= maxNames) break;
      names[(*count)++] = BstrFromUtf8(n);
    }
    return S_OK;
  }

  // References are the index plus one, which keeps 0 free as an invalid value. Index 0 yields
  // reference 1, and GetRefTypeInfo turns that back into implemented[0].
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* reference) override {
    if (!reference) return E_INVALIDARG;
    if (index >= implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    *reference = index + 1;
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
    if (!flags) return E_INVALIDARG;
    if (index >= implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = implemented[index].flags;
    return S_OK;
  }
  HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    // An entry may carry no type information; it is reported as not found, and the null test keeps
    // AddRef below from running on it.
    if (reference == 0 || reference > implemented.size() || !implemented[reference - 1].info)
      return TYPE_E_ELEMENTNOTFOUND;
    *info = implemented[reference - 1].info;
    (*info)->AddRef();
    return S_OK;
  }

  // Maps names[0] to a function and the remaining names to the positions of that function's
  // parameters. For a function f(a, b), the names {f, b} give {id of f, 1}.
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Preset so that names left unresolved read as DISPID_UNKNOWN, even on the early return for an
    // unknown function.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const std::string wanted = NarrowOleText(names[0]);
    const DispFunction* f = nullptr;
    // When several functions differ just in case, the first in the table wins.
    for (const DispFunction& candidate : functions)
      if (detail::SameNameIgnoringCase(candidate.name, wanted)) f = f ? f : &candidate;
    if (!f) return DISP_E_UNKNOWNNAME;
    ids[0] = f->id;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
      const std::string param = NarrowOleText(names[i]);
      for (std::size_t p = 0; p < f->parameters.size(); ++p)
        if (detail::SameNameIgnoringCase(f->parameters[p].name, param)) ids[i] = static_cast<MEMBERID>(p);
      // One unknown parameter makes the call fail, but the loop goes on, so the other ids are
      // still filled in.
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT* argumentError) override {
    // Class information describes no callable members, so calls are accepted for dispatch
    // interfaces alone.
    if (kind_ != TKIND_DISPATCH) return TYPE_E_WRONGTYPEKIND;
    if (!instance) return E_INVALIDARG;
    if (!Find(id)) return DISP_E_MEMBERNOTFOUND;
    // The instance pointer must have been an IDispatch pointer before it became void*, since the
    // cast back adjusts nothing. The object itself runs the call; this table just confirms that
    // the id exists.
    return static_cast<IDispatch*>(instance)->Invoke(id, guid_, 0, flags, params, result, exception, argumentError);
  }

  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
    std::string text;
    // DISPID_UNKNOWN asks about the type itself rather than one of its members.
    if (id == DISPID_UNKNOWN) {
      text = name_;
    } else {
      const DispFunction* f = Find(id);
      if (!f) return TYPE_E_ELEMENTNOTFOUND;
      text = f->name;
    }
    // The out pointers are optional. Help text and help file come back as null, the help context
    // as 0.
    if (name) *name = BstrFromUtf8(text);
    if (doc) *doc = nullptr;
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (kind_ != TKIND_COCLASS) return TYPE_E_WRONGTYPEKIND;
    // guid_ holds the CLSID here, because CreateClassTypeInfo passes it in as the type's GUID.
    return CoCreateInstance(guid_, outer, CLSCTX_INPROC_SERVER, iid, object);
  }

 private:
  // Private, so that the object ends through Release. Gives back the references
  // CreateClassTypeInfo took on the implemented types.
  ~BuiltTypeInfo() {
    for (ImplementedType& t : implemented)
      if (t.info) t.info->Release();
  }
  // Returns the first function with this id, or null. The pointer stays valid as long as functions
  // is unchanged.
  const DispFunction* Find(MEMBERID id) const {
    for (const DispFunction& f : functions)
      if (f.id == id) return &f;
    return nullptr;
  }

  std::atomic<ULONG> count_{1};
  TYPEKIND kind_;
  GUID guid_;
  std::string name_;
};

}  // namespace

HRESULT CreateDispatchTypeInfo(const IID& iid, const std::string& name, const std::vector<DispFunction>& functions,
                               ITypeInfo** info) {
  if (!info) return E_POINTER;
  auto* built = new BuiltTypeInfo(TKIND_DISPATCH, iid, name);
  built->functions = functions;
  *info = built;
  return S_OK;
}

HRESULT CreateClassTypeInfo(const CLSID& clsid, const std::string& name, const std::vector<ImplementedType>& types,
                            ITypeInfo** info) {
  if (!info) return E_POINTER;
  auto* built = new BuiltTypeInfo(TKIND_COCLASS, clsid, name);
  built->implemented = types;
  // The table keeps its own reference to each type, so the caller may release theirs after this
  // call. The destructor does the matching Release.
  for (ImplementedType& t : built->implemented)
    if (t.info) t.info->AddRef();
  *info = built;
  return S_OK;
}

}  // namespace win
