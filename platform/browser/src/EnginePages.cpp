// Pages in the toolkit's web view (WebKitGTK). The view lives in the host's toolkit
// window, found through its hosted handle. A navigation the page starts itself is vetoed
// at once and offered to the host from the event loop: the host's answer may block
// (downloads with a modal progress dialog), which must not happen inside the engine's
// signal handler. An allowed address is loaded again and passes.
#include <set>

// The layer's headers come first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "PageBackend.h"
#include "win/hosted_window.h"
#include "win/web_browser.h"

#include <wx/app.h>
#include <wx/webview.h>

namespace browser {

namespace {

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

class EnginePages final : public PageBackend {
 public:
  explicit EnginePages(PageEvents& events) : events_(events) {}
  ~EnginePages() override { Close(); }

  win::HWND Open(win::HWND parent, const win::RECT& r) override {
    if (view_) return window_;
    auto* host = static_cast<wxWindow*>(win::HostedToolkitWindow(parent));
    if (!host || !wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return nullptr;
    approved_.insert("about:blank");  // the view's own first page
    view_ = wxWebView::New(host, wxID_ANY, "about:blank", wxPoint(r.left, r.top),
                           wxSize(r.right - r.left, r.bottom - r.top));
    if (!view_) return nullptr;
    view_->Bind(wxEVT_WEBVIEW_NAVIGATING, &EnginePages::OnNavigating, this);
    view_->Bind(wxEVT_WEBVIEW_NAVIGATED, &EnginePages::OnNavigated, this);
    view_->Bind(wxEVT_WEBVIEW_LOADED, &EnginePages::OnLoaded, this);
    view_->Bind(wxEVT_WEBVIEW_ERROR, &EnginePages::OnError, this);
    view_->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &EnginePages::OnTitle, this);
    window_ = win::CreateHostedWindow(view_);
    return window_;
  }

  void Close() override {
    if (window_) win::DestroyWindow(window_);
    window_ = nullptr;
    if (view_) {
      view_->Unbind(wxEVT_WEBVIEW_NAVIGATING, &EnginePages::OnNavigating, this);
      view_->Unbind(wxEVT_WEBVIEW_NAVIGATED, &EnginePages::OnNavigated, this);
      view_->Unbind(wxEVT_WEBVIEW_LOADED, &EnginePages::OnLoaded, this);
      view_->Unbind(wxEVT_WEBVIEW_ERROR, &EnginePages::OnError, this);
      view_->Unbind(wxEVT_WEBVIEW_TITLE_CHANGED, &EnginePages::OnTitle, this);
      view_->Destroy();
    }
    view_ = nullptr;
    *alive_ = false;
  }

  void Move(const win::RECT& r) override {
    if (view_) view_->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  void Load(const std::string& url) override {
    if (!view_) return;
    approved_.insert(url);
    requested_ = url;
    view_->LoadURL(wxString::FromUTF8(url));
  }

  void ShowHtml(const std::string& html) override {
    if (!view_) return;
    approved_.insert("about:blank");
    requested_ = "about:blank";
    view_->SetPage(wxString::FromUTF8(html), "about:blank");
  }

  std::string Location() const override { return view_ ? Utf8(view_->GetCurrentURL()) : std::string(); }
  std::string Html() const override { return view_ ? Utf8(view_->GetPageSource()) : std::string(); }

  // The view paints itself.
  void Draw(win::HDC, const win::RECT&) override {}

 private:
  void OnNavigating(wxWebViewEvent& event) {
    const std::string url = Utf8(event.GetURL());
    auto found = approved_.find(url);
    if (found != approved_.end()) {
      approved_.erase(found);
      current_ = url;
      requested_.clear();
      return;
    }
    event.Veto();
    auto alive = alive_;
    wxTheApp->CallAfter([this, alive, url] {
      if (*alive && events_.AllowNavigation(url) && *alive) Load(url);
    });
  }
  // The view names an event by its current address, which is the next page's as soon as
  // that page is asked for. The page before it may still end after that (a page whose
  // script follows a link while it loads): its events are named for the page they belong to.
  std::string PageOf(const wxWebViewEvent& event) const {
    const std::string url = Utf8(event.GetURL());
    return !requested_.empty() && url == requested_ && !current_.empty() ? current_ : url;
  }
  void OnNavigated(wxWebViewEvent& event) { events_.Navigated(PageOf(event)); }
  void OnLoaded(wxWebViewEvent& event) { events_.Loaded(PageOf(event)); }
  void OnError(wxWebViewEvent& event) {
    const bool missing = event.GetInt() == wxWEBVIEW_NAV_ERR_NOT_FOUND;
    events_.Failed(PageOf(event), missing ? win::INET_E_RESOURCE_NOT_FOUND : win::INET_E_DOWNLOAD_FAILURE);
  }
  void OnTitle(wxWebViewEvent& event) { events_.TitleChanged(Utf8(event.GetString())); }

  PageEvents& events_;
  wxWebView* view_ = nullptr;
  win::HWND window_ = nullptr;
  std::multiset<std::string> approved_;
  // The page whose load the view last began, and one asked for that has not begun yet.
  std::string current_;
  std::string requested_;
  // Calls queued on the event loop check this before touching a closed backend.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<PageBackend> MakeEnginePages(PageEvents& events) {
  if (!wxTheApp) return nullptr;
  return std::make_unique<EnginePages>(events);
}

}  // namespace browser
