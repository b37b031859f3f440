/*
 * Drives the web-browser control through its browser interface, which is fetched once after the
 * base class has created the control. Addresses go straight to the browser. HTML text takes a
 * longer path: its UTF-8 bytes are copied into a stream that owns them, the stream is wrapped in a
 * reference-counted adaptor, and the current document loads from that adaptor. Without the browser
 * interface, navigation does nothing and loading returns false.
 */
#include "wxIEHtmlWin.h"

#include <cstring>
#include <string>

#include "IwxStreamAdaptor.h"
#include "wxOwnedMemInputStream.h"
#include "win/dragdrop.h"

namespace pelremote {

using namespace win;

wxIEHtmlWin::wxIEHtmlWin(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
    : wxActiveX(parent, CLSID_WebBrowser, id, pos, size, style, name) {
  PrepareBrowser();
}

// Lets go of the browser interface before the base class destructor takes down the control it
// belongs to.
wxIEHtmlWin::~wxIEHtmlWin() { webBrowser_.Release(); }

void wxIEHtmlWin::PrepareBrowser() {
  webBrowser_.QueryInterface(IID_IWebBrowser2, ActiveX_.Get());
  if (!webBrowser_) return;
  // Inside the constructor: the window binds its handlers only afterwards.
  HoldEvents(true);
  webBrowser_->put_MenuBar(VARIANT_FALSE);
  webBrowser_->put_AddressBar(VARIANT_FALSE);
  webBrowser_->put_StatusBar(VARIANT_FALSE);
  webBrowser_->put_ToolBar(VARIANT_FALSE);
  webBrowser_->put_RegisterAsBrowser(VARIANT_TRUE);
  webBrowser_->put_RegisterAsDropTarget(VARIANT_TRUE);
  // Opening a blank page gives the browser something to build a document from, and LoadHtmlStream
  // needs a document to load into.
  BSTR blank = SysAllocString(u"about:blank");
  webBrowser_->Navigate(blank, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(blank);
  HoldEvents(false);
}

void wxIEHtmlWin::Navigate(const wxString& url) {
  if (!webBrowser_) return;
  const wxScopedCharBuffer bytes = url.utf8_str();
  BSTR address = BstrFromUtf8(bytes.data(), bytes.length());
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I2;
  flags.iVal = static_cast<SHORT>(navNoReadFromCache);
  VARIANT targetFrame;
  VARIANT postData;
  VARIANT headers;
  // The three unused arguments are passed as empty variants, not null pointers.
  VariantInit(&targetFrame);
  VariantInit(&postData);
  VariantInit(&headers);
  webBrowser_->Navigate(address, &flags, &targetFrame, &postData, &headers);
  // The address is an input argument and stays the caller's, so it is freed here after the call.
  SysFreeString(address);
}

bool wxIEHtmlWin::LoadHtmlString(const wxString& html) {
  const wxScopedCharBuffer bytes = html.utf8_str();
  // The stream outlives this function, so it gets its own copy of the bytes. The array has one
  // element more than the text, but the stream is told only the text's length.
  char* copy = new char[bytes.length() + 1];
  std::memcpy(copy, bytes.data(), bytes.length());
  return LoadHtmlStream(new wxOwnedMemInputStream(copy, bytes.length()));
}

bool wxIEHtmlWin::LoadHtmlStream(wxInputStream* stream) {
  auto* adaptor = new IwxStreamAdaptor(stream);
  // This reference is the one the other overload takes over, so it is not released here.
  adaptor->AddRef();
  return LoadHtmlStream(adaptor);
}

bool wxIEHtmlWin::LoadHtmlStream(IStreamAdaptorBase* adaptor) {
  // The adaptor, its stream and the buffer go with the last reference, once the browser
  // has finished with them.
  OleInterfacePtr<IStreamAdaptorBase> held(adaptor);
  // The prefix must be set before the document starts reading from the adaptor in Load.
  adaptor->SetPrefix("<html>");
  if (!webBrowser_) return false;
  IDispatch* document = nullptr;
  if (FAILED(webBrowser_->get_Document(&document)) || !document) return false;
  OleInterfacePtr<IDispatch> heldDocument(document);
  OleInterfacePtr<IPersistStreamInit> persist;
  if (FAILED(persist.QueryInterface(IID_IPersistStreamInit, document)) || !persist) return false;
  if (FAILED(persist->InitNew())) return false;
  return SUCCEEDED(persist->Load(adaptor));
}

}  // namespace pelremote
