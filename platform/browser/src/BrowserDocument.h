#pragma once
// The document of the page a browser control shows: what a host asks for to load an
// HTML text from a stream. It reads the stream to its end and hands the text to the
// control, which shows it in place of the current page.
#include <atomic>
#include <functional>
#include <string>

#include "win/ole_objects.h"

namespace browser {

class BrowserDocument final : public win::IDispatch, public win::IPersistStreamInit {
 public:
  using Show = std::function<void(const std::string& html)>;
  // One reference, owned by the control.
  explicit BrowserDocument(Show show) : show_(std::move(show)) {}
  // The control is going away: later loads show nothing.
  void Detach() { show_ = nullptr; }

  win::HRESULT QueryInterface(const win::IID& iid, void** object) override;
  win::ULONG AddRef() override { return ++count_; }
  win::ULONG Release() override;

  // The document has no members of its own to script.
  win::HRESULT GetTypeInfoCount(win::UINT* count) override;
  win::HRESULT GetTypeInfo(win::UINT index, win::LCID locale, win::ITypeInfo** info) override;
  win::HRESULT GetIDsOfNames(const win::IID& iid, win::LPOLESTR* names, win::UINT count, win::LCID locale,
                             win::DISPID* ids) override;
  win::HRESULT Invoke(win::DISPID id, const win::IID& iid, win::LCID locale, win::WORD flags, win::DISPPARAMS* params,
                      win::VARIANT* result, win::EXCEPINFO* exception, win::UINT* argumentError) override;

  win::HRESULT GetClassID(win::CLSID* clsid) override;
  win::HRESULT Load(win::IStream* stream) override;
  win::HRESULT InitNew() override;

 private:
  ~BrowserDocument() = default;
  std::atomic<win::ULONG> count_{1};
  Show show_;
};

}  // namespace browser
