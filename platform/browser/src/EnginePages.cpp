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
// engine begins and every new window: the page engine never writes a file of its own
// choosing, and the control has no other window.
//
// Whether a person started a navigation is told by the engine (a link click with a
// person's gesture) and by a script of the control's, run in a world of its own in the top
// frame only, out of reach of the page's scripts: the first to see each click, it reports
// a trusted click on a link there, by the link the click hit when it began (keys on a link
// click it too). A click counts for the next decision at most (RememberedClick.h).
#include <memory>

// The layer's headers come first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "Approvals.h"
#include "PageBackend.h"
#include "RememberedClick.h"
#include "win/hosted_window.h"
#include "win/web_browser.h"

#include <webkit2/webkit2.h>
#include <wx/app.h>
#include <wx/webview.h>

namespace browser {

namespace {

constexpr char kWorld[] = "pelorin-browser-control";
constexpr char kActivationHandler[] = "activation";
// Installed before any script of the page runs, so it is the first listener of every
// click; the path is the one the click began with, whatever the page moves around. Every
// trusted click is reported, so that one on no link replaces the click before it.
constexpr char kActivationScript[] = R"(
window.addEventListener('click', function (event) {
  if (!event.isTrusted) return;
  var link = '';
  var path = event.composedPath();
  for (var i = 0; i < path.length && !link; ++i) {
    var node = path[i];
    if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.href) link = String(node.href);
  }
  window.webkit.messageHandlers.activation.postMessage({link: link, page: String(location.href)});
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
    approved_.Add("about:blank");  // the view's own first page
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
    requested_ = EngineForm(url);
    approved_.Add(requested_);
    view_->LoadURL(wxString::FromUTF8(url));
  }

  void ShowHtml(const std::string& html) override {
    if (!view_) return;
    approved_.Add("about:blank");
    requested_ = "about:blank";
    view_->SetPage(wxString::FromUTF8(html), "about:blank");
  }

  std::string Location() const override { return view_ ? Utf8(view_->GetCurrentURL()) : std::string(); }
  std::string Html() const override { return view_ ? Utf8(view_->GetPageSource()) : std::string(); }

  // The view paints itself.
  void Draw(win::HDC, const win::RECT&) override {}

 private:
  // An address as the engine reports it ("http://host?q" is "http://host/?q"): read by the
  // engine's own parser.
  static std::string EngineForm(const std::string& url) {
    WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
    const gchar* parsed = webkit_uri_request_get_uri(request);
    std::string form = parsed ? parsed : url;
    g_object_unref(request);
    return form;
  }

  // Every handler already on a signal (the toolkit's) is blocked. Blocking by the signal
  // alone (g_signal_handlers_block_matched with its id) matches nothing, so each is found
  // and blocked in turn.
  void BlockHandlers(const char* signal) {
    const guint id = g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW);
    const auto unblocked = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
    while (const gulong handler = g_signal_handler_find(web_, unblocked, id, 0, nullptr, nullptr, nullptr))
      g_signal_handler_block(web_, handler);
  }

  // The toolkit's own handlers of the engine's decisions and new windows are set aside:
  // every decision is taken here, and a new window is never made. The toolkit answers a
  // new window with this view itself, which the engine then takes for the new page and
  // aborts the process on (a page's window.open in a person's click).
  void TakeDecisions() {
    for (const char* name : {"decide-policy", "create"}) BlockHandlers(name);
    decideHandler_ = g_signal_connect(web_, "decide-policy", G_CALLBACK(&EnginePages::OnDecide), this);
    createHandler_ = g_signal_connect(web_, "create", G_CALLBACK(&EnginePages::OnCreate), this);
    loadHandler_ = g_signal_connect(web_, "load-changed", G_CALLBACK(&EnginePages::OnLoadChanged), this);
    loadingHandler_ = g_signal_connect(web_, "notify::is-loading", G_CALLBACK(&EnginePages::OnLoadingChanged), this);
    uriHandler_ = g_signal_connect(web_, "notify::uri", G_CALLBACK(&EnginePages::OnUriChanged), this);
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
    for (gulong handler : {decideHandler_, createHandler_, loadHandler_, loadingHandler_, uriHandler_})
      g_signal_handler_disconnect(web_, handler);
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
        // The control has no other window to open a page in; the click is spent.
        clicked_.Forget();
        webkit_policy_decision_ignore(decision);
        return;
    }
  }

  static WebKitWebView* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self) {
    static_cast<EnginePages*>(self)->clicked_.Forget();
    return nullptr;
  }

  void DecideNavigation(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const EngineNavigation reported{
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)),
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
        webkit_navigation_action_is_user_gesture(action) != FALSE,
        webkit_navigation_action_is_redirect(action) != FALSE};
    const bool byPerson = clicked_.TakeFor(reported, shown_);
    if (approved_.Take(reported.url)) {
      webkit_policy_decision_use(decision);
      return;
    }
    PageNavigation navigation{reported.url, byPerson, shown_};
    auto held = std::make_shared<HeldDecision>(decision);
    auto alive = alive_;
    wxTheApp->CallAfter([this, alive, held, navigation] {
      if (*alive && events_.AllowNavigation(navigation) && *alive) held->Use();
    });
  }

  static void OnActivation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    RememberedClick& clicked = static_cast<EnginePages*>(self)->clicked_;
    clicked.Forget();
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(value)) return;
    LinkClick click;
    for (auto [name, text] : {std::pair{"link", &click.link}, std::pair{"page", &click.page}}) {
      JSCValue* field = jsc_value_object_get_property(value, name);
      if (jsc_value_is_string(field)) {
        gchar* chars = jsc_value_to_string(field);
        *text = chars;
        g_free(chars);
      }
      g_object_unref(field);
      if (text->empty()) return;
    }
    clicked.Remember(std::move(click));
  }

  static void OnLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self) {
    auto* pages = static_cast<EnginePages*>(self);
    // A click belongs to the page it was in: a load that begins, or a page that replaces it,
    // ends it.
    if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) pages->clicked_.Forget();
    if (event == WEBKIT_LOAD_COMMITTED) {
      // The page shown is the one whose document the view now has.
      const gchar* uri = webkit_web_view_get_uri(web);
      pages->shown_ = uri ? uri : "";
      pages->pendingLoad_ = false;
    }
    if (event != WEBKIT_LOAD_STARTED) return;
    pages->pendingLoad_ = true;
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

  // A load that ends before its page is shown (failed, stopped, replaced) leaves the page
  // before it shown.
  static void OnLoadingChanged(WebKitWebView* web, GParamSpec*, gpointer self) {
    if (!webkit_web_view_is_loading(web)) static_cast<EnginePages*>(self)->pendingLoad_ = false;
  }

  // The address also changes without a load: within the page (history, fragments), and
  // back to the page shown when a load does not go on.
  static void OnUriChanged(WebKitWebView* web, GParamSpec*, gpointer self) {
    auto* pages = static_cast<EnginePages*>(self);
    pages->clicked_.Forget();
    if (pages->pendingLoad_) return;
    const gchar* uri = webkit_web_view_get_uri(web);
    pages->shown_ = uri ? uri : "";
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
  gulong createHandler_ = 0;
  gulong loadHandler_ = 0;
  gulong loadingHandler_ = 0;
  gulong uriHandler_ = 0;
  gulong downloadHandler_ = 0;
  gulong activationHandler_ = 0;
  win::HWND window_ = nullptr;
  // Addresses the host itself asked for: they go on without asking it again.
  Approvals approved_;
  // The page whose load the view last began, and one asked for that has not begun yet.
  std::string current_;
  std::string requested_;
  // The page the view shows (its document's address), and whether a load that would
  // replace it has begun and shows nothing yet.
  std::string shown_;
  bool pendingLoad_ = false;
  // The link of the top frame a person last clicked, until the next decision.
  RememberedClick clicked_;
  // Calls queued on the event loop check this before touching a closed backend.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<PageBackend> MakeEnginePages(PageEvents& events) {
  if (!wxTheApp) return nullptr;
  return std::make_unique<EnginePages>(events);
}

}  // namespace browser
