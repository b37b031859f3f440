// Pages in the toolkit's web view (WebKitGTK). The view lives in the host's toolkit
// window, found through its hosted handle. The engine's own decisions are taken here
// through the engine's interface, not the toolkit's: the toolkit can only veto a
// navigation, after which it could only be loaded again as the view's own page, whatever
// frame it came from.
//
// A navigation the page starts is held (the engine waits) and offered to the host from the
// event loop: the host's answer may block (downloads with a modal progress dialog), which
// must not happen inside the engine's signal handler. It then goes on where it started, or
// not at all. A response the view cannot show is refused, and so is every download the
// engine begins: the page engine never writes a file of its own choosing.
//
// Whether a person started a navigation in the view's own page is told by a script of the
// control's, run in a world of its own in the top frame only, out of reach of the page's
// scripts: it reports each trusted click on a link there (keys on a link click it too).
#include <memory>
#include <set>

// The layer's headers come first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "PageBackend.h"
#include "win/hosted_window.h"
#include "win/web_browser.h"

#include <webkit2/webkit2.h>
#include <wx/app.h>
#include <wx/webview.h>

namespace browser {

namespace {

constexpr char kWorld[] = "pelorin-browser-control";
constexpr char kActivationHandler[] = "activation";
constexpr char kActivationScript[] = R"(
document.addEventListener('click', function (event) {
  if (!event.isTrusted) return;
  for (var node = event.target; node; node = node.parentNode) {
    if ((node.localName === 'a' || node.localName === 'area') && node.href) {
      window.webkit.messageHandlers.activation.postMessage(String(node.href));
      return;
    }
  }
}, true);
)";

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// A decision the engine waits for; refused unless it was let go on.
class HeldDecision {
 public:
  explicit HeldDecision(WebKitPolicyDecision* decision) : decision_(WEBKIT_POLICY_DECISION(g_object_ref(decision))) {}
  ~HeldDecision() {
    if (!decided_) webkit_policy_decision_ignore(decision_);
    g_object_unref(decision_);
  }
  HeldDecision(const HeldDecision&) = delete;
  HeldDecision& operator=(const HeldDecision&) = delete;

  void Use() {
    webkit_policy_decision_use(decision_);
    decided_ = true;
  }

 private:
  WebKitPolicyDecision* decision_;
  bool decided_ = false;
};

class EnginePages final : public PageBackend {
 public:
  explicit EnginePages(PageEvents& events) : events_(events) {}
  ~EnginePages() override { Close(); }

  win::HWND Open(win::HWND parent, const win::RECT& r) override {
    if (view_) return window_;
    auto* host = static_cast<wxWindow*>(win::HostedToolkitWindow(parent));
    if (!host || !wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return nullptr;
    alive_ = std::make_shared<bool>(true);
    approved_.insert("about:blank");  // the view's own first page
    view_ = wxWebView::New(host, wxID_ANY, "about:blank", wxPoint(r.left, r.top),
                           wxSize(r.right - r.left, r.bottom - r.top));
    if (!view_) return nullptr;
    web_ = WEBKIT_WEB_VIEW(view_->GetNativeBackend());
    TakeDecisions();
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
      LeaveDecisions();
      view_->Unbind(wxEVT_WEBVIEW_NAVIGATED, &EnginePages::OnNavigated, this);
      view_->Unbind(wxEVT_WEBVIEW_LOADED, &EnginePages::OnLoaded, this);
      view_->Unbind(wxEVT_WEBVIEW_ERROR, &EnginePages::OnError, this);
      view_->Unbind(wxEVT_WEBVIEW_TITLE_CHANGED, &EnginePages::OnTitle, this);
      view_->Destroy();
    }
    view_ = nullptr;
    web_ = nullptr;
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
  // The toolkit's own handlers of the engine's decisions are set aside: every decision is
  // taken here.
  void TakeDecisions() {
    const guint decide = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    g_signal_handlers_block_matched(web_, G_SIGNAL_MATCH_ID, decide, 0, nullptr, nullptr, nullptr);
    decideHandler_ = g_signal_connect(web_, "decide-policy", G_CALLBACK(&EnginePages::OnDecide), this);
    loadHandler_ = g_signal_connect(web_, "load-changed", G_CALLBACK(&EnginePages::OnLoadChanged), this);
    context_ = webkit_web_view_get_context(web_);
    downloadHandler_ = g_signal_connect(context_, "download-started", G_CALLBACK(&EnginePages::OnDownload), this);

    content_ = webkit_web_view_get_user_content_manager(web_);
    webkit_user_content_manager_register_script_message_handler_in_world(content_, kActivationHandler, kWorld);
    activationHandler_ =
        g_signal_connect(content_, "script-message-received::activation", G_CALLBACK(&EnginePages::OnActivation), this);
    WebKitUserScript* script =
        webkit_user_script_new_for_world(kActivationScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  void LeaveDecisions() {
    g_signal_handler_disconnect(web_, decideHandler_);
    g_signal_handler_disconnect(web_, loadHandler_);
    g_signal_handler_disconnect(context_, downloadHandler_);
    g_signal_handler_disconnect(content_, activationHandler_);
    webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kActivationHandler, kWorld);
  }

  static gboolean OnDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer self) {
    static_cast<EnginePages*>(self)->Decide(decision, type);
    return TRUE;
  }

  void Decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        DecideNavigation(decision);
        return;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        // What the view cannot show would be saved as a file of the server's naming.
        if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
          webkit_policy_decision_use(decision);
        else
          webkit_policy_decision_ignore(decision);
        return;
      default:
        // The control has no other window to open a page in.
        webkit_policy_decision_ignore(decision);
        return;
    }
  }

  void DecideNavigation(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto found = approved_.find(url);
    if (found != approved_.end()) {
      approved_.erase(found);
      webkit_policy_decision_use(decision);
      return;
    }
    PageNavigation navigation{url, webkit_navigation_action_is_user_gesture(action) && TakeActivation(url)};
    auto held = std::make_shared<HeldDecision>(decision);
    auto alive = alive_;
    wxTheApp->CallAfter([this, alive, held, navigation] {
      if (*alive && events_.AllowNavigation(navigation) && *alive) held->Use();
    });
  }

  // A person's click on this link of the top frame, taken once.
  bool TakeActivation(const std::string& url) {
    if (activation_.empty() || activation_ != url) return false;
    activation_.clear();
    return true;
  }

  static void OnActivation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    static_cast<EnginePages*>(self)->activation_ = text;
    g_free(text);
  }

  static void OnLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_STARTED) return;
    auto* pages = static_cast<EnginePages*>(self);
    // The view's address can still be the page before when the start is reported; a page
    // the host asked for is the one that starts.
    if (!pages->requested_.empty()) {
      pages->current_ = pages->requested_;
      pages->requested_.clear();
      return;
    }
    const gchar* uri = webkit_web_view_get_uri(web);
    pages->current_ = uri ? uri : "";
  }

  static void OnDownload(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    WebKitWebView* from = webkit_download_get_web_view(download);
    if (!from || from == static_cast<EnginePages*>(self)->web_) webkit_download_cancel(download);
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
  WebKitWebView* web_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  gulong decideHandler_ = 0;
  gulong loadHandler_ = 0;
  gulong downloadHandler_ = 0;
  gulong activationHandler_ = 0;
  win::HWND window_ = nullptr;
  // Addresses the host itself asked for: they go on without asking it again.
  std::multiset<std::string> approved_;
  // The page whose load the view last began, and one asked for that has not begun yet.
  std::string current_;
  std::string requested_;
  // The link of the top frame a person last clicked.
  std::string activation_;
  // Calls queued on the event loop check this before touching a closed backend.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<PageBackend> MakeEnginePages(PageEvents& events) {
  if (!wxTheApp) return nullptr;
  return std::make_unique<EnginePages>(events);
}

}  // namespace browser
