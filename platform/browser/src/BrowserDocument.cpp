/*
 * Gives a host the page's document as a COM object whose working part is loading HTML from a
 * stream. Load gathers the whole text first and then passes it to the callback given at
 * construction, so a failed read leaves the shown page alone. The dispatch side answers but offers
 * no members.
 */
#include "BrowserDocument.h"

namespace browser {

using namespace win;

namespace {

constexpr CLSID kHtmlDocument{0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
// A stream that never ends must not fill memory: documents loaded this way are pages.
constexpr std::size_t kMaxDocumentBytes = 16 * 1024 * 1024;

}  // namespace

HRESULT BrowserDocument::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown is answered through the IDispatch base each time, because COM compares IUnknown
  // pointers to tell whether two interfaces are one object.
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
  } else if (iid == IID_IPersistStreamInit) {
    *object = static_cast<IPersistStreamInit*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG BrowserDocument::Release() {
  ULONG left = --count_;
  if (left == 0) delete this;
  return left;
}

HRESULT BrowserDocument::GetTypeInfoCount(UINT* count) {
  if (!count) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

HRESULT BrowserDocument::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT BrowserDocument::GetIDsOfNames(const IID&, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  // The ids are filled in even though the call fails, so the caller reads no stale values; a null
  // array is skipped.
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT BrowserDocument::Invoke(DISPID, const IID&, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT BrowserDocument::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kHtmlDocument;
  return S_OK;
}

// A new document is the empty page the control already shows.
HRESULT BrowserDocument::InitNew() { return S_OK; }

HRESULT BrowserDocument::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::string html;
  char block[4096];
  while (true) {
    ULONG read = 0;
    HRESULT hr = stream->Read(block, sizeof block, &read);
    if (FAILED(hr)) return hr;
    // Only a read of zero bytes ends the text; a short block does not.
    if (read == 0) break;
    // The size is tested before appending: 4096 full blocks of 4096 bytes reach the limit exactly
    // and pass, and one more byte fails.
    if (read > sizeof block || html.size() + read > kMaxDocumentBytes) return E_FAIL;
    html.append(block, read);
  }
  // After Detach the callback is empty, and the load still reports success.
  if (show_) show_(html);
  return S_OK;
}

}  // namespace browser
