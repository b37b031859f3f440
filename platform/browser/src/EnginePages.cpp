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
// person's gesture, by the left button where the pointer did it) and by a script of the
// control's, run in a world of its own, out of reach of the page's scripts: the first to
// see each event, it reports a trusted click on a link of the top frame that navigates the
// top frame when the person's own press went down inside that link with its address
// unchanged, or Enter on a link the person's Tab focused (kActivationScript). In a frame it
// reports every click, a script's too, which ends the person's: the engine does not say
// which frame a navigation is for.
// A click counts for the next decision at most (RememberedClick.h), and not at all on a page
// another host's page sent the window to until the person has acted on it (PageTrust.h),
// which the control learns from the toolkit's own pointer and key events.
#include <memory>
#include <utility>

// The layer's headers come first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "Approvals.h"
#include "PageBackend.h"
#include "PageLimits.h"
#include "PageTrust.h"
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
// event. Every trusted click is reported, so that one on no link replaces the click before
// it; it names its link only when it is a person's own activation of that link:
// - "pointer": the press went down inside that same link, with the address the link still
//   has (a page cannot retarget the link at the press, nor forward a label's click into it);
// - "key": Enter on the link the person's own Tab moved the focus to, its address unchanged
//   (not one the page focused, nor an access key);
// - "opaque": press and click on one element with no link the path shows, whose link, if
//   any, is inside a closed shadow root: the engine's own hit test names it, the same at
//   the press (reported as "press") and at the click.
// A link whose target names another frame (or a new window) is no activation of the top
// frame's; in a frame, every click is reported as "frame".
constexpr char kActivationScript[] = R"(
(function () {
  if (window !== window.top) {
    window.addEventListener('click', function () {
      window.webkit.messageHandlers.activation.postMessage({link: '', page: '', by: 'frame'});
    }, true);
    return;
  }
  function addressOf(node) {
    if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.href) return String(node.href);
    if (node instanceof SVGAElement && node.href && node.href.animVal) {
      try { return new URL(node.href.animVal, node.baseURI).href; } catch (e) { return ''; }
    }
    return '';
  }
  function targetsTop(link) {
    var target = link.target;
    if (target && typeof target !== 'string') target = target.animVal;
    if (!target) {
      var base = document.querySelector('base[target]');
      target = base ? base.target : '';
    }
    target = String(target || '').toLowerCase();
    return target === '' || target === '_self' || target === '_top' || target === '_parent';
  }
  function linkIn(path) {
    for (var i = 0; i < path.length; ++i) if (addressOf(path[i])) return path[i];
    return null;
  }
  var press = null, focused = null, focusedAddress = '', tab = null, enter = false, focusing = [];
  window.addEventListener('pointerdown', function (event) {
    if (!event.isTrusted) return;
    var path = event.composedPath(), link = linkIn(path);
    press = event.button === 0 ? {link: link, address: link ? addressOf(link) : '', target: path[0]} : null;
    // The engine notes the link its hit test found at the press, for a link the path hides.
    if (press && !link) window.webkit.messageHandlers.activation.postMessage({link: '', page: '', by: 'press'});
  }, true);
  window.addEventListener('pointercancel', function (event) { if (event.isTrusted) press = null; }, true);
  window.addEventListener('keydown', function (event) {
    if (!event.isTrusted) return;
    press = null;
    tab = event.key === 'Tab' ? event : null;
    enter = event.key === 'Enter' && !event.altKey && !event.ctrlKey && !event.metaKey;
  }, true);
  window.addEventListener('keyup', function (event) {
    if (event.isTrusted) enter = false;
  }, true);
  ['blur', 'focusout', 'focus'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      focusing.push(event);
      if (focusing.length > 8) focusing.shift();
    }, true);
  });
  // Focus that Tab moved comes after the key's own dispatch, not from a page's listener of
  // it nor of the focus events around it.
  window.addEventListener('focusin', function (event) {
    var byTab = tab && tab.eventPhase === 0 && !tab.defaultPrevented &&
        focusing.every(function (e) { return e.eventPhase === 0; });
    var path = event.composedPath();
    focused = byTab && addressOf(path[0]) ? path[0] : null;
    focusedAddress = focused ? addressOf(focused) : '';
    tab = null;
  }, true);
  window.addEventListener('click', function (event) {
    if (!event.isTrusted) return;
    var path = event.composedPath(), link = linkIn(path), address = link ? addressOf(link) : '', by = '';
    if (link && !targetsTop(link)) {
      by = '';
    } else if (press && event.detail > 0) {
      if (link && press.link === link && press.address === address) by = 'pointer';
      else if (!link && !press.link && press.target === path[0]) by = 'opaque';
    } else if (link && enter && link === focused && address === focusedAddress) {
      by = 'key';
    }
    press = null;
    window.webkit.messageHandlers.activation.postMessage(
        {link: by === 'pointer' || by === 'key' ? address : '', page: String(location.href), by: by});
  }, true);
})();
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
    for (const char* name : {"decide-policy", "create", "script-dialog", "print", "run-file-chooser"})
      BlockHandlers(name);
    limits_ = std::make_unique<PageLimits>(web_, kWorld);
    decideHandler_ = g_signal_connect(web_, "decide-policy", G_CALLBACK(&EnginePages::OnDecide), this);
    createHandler_ = g_signal_connect(web_, "create", G_CALLBACK(&EnginePages::OnCreate), this);
    loadHandler_ = g_signal_connect(web_, "load-changed", G_CALLBACK(&EnginePages::OnLoadChanged), this);
    loadingHandler_ = g_signal_connect(web_, "notify::is-loading", G_CALLBACK(&EnginePages::OnLoadingChanged), this);
    uriHandler_ = g_signal_connect(web_, "notify::uri", G_CALLBACK(&EnginePages::OnUriChanged), this);
    targetHandler_ = g_signal_connect(web_, "mouse-target-changed", G_CALLBACK(&EnginePages::OnMouseTarget), this);
    motionHandler_ = g_signal_connect(web_, "motion-notify-event", G_CALLBACK(&EnginePages::OnMotion), this);
    keyHandler_ = g_signal_connect(web_, "key-press-event", G_CALLBACK(&EnginePages::OnKey), this);
    dialogHandler_ = g_signal_connect(web_, "script-dialog", G_CALLBACK(&EnginePages::OnScriptDialog), this);
    printHandler_ = g_signal_connect(web_, "print", G_CALLBACK(&EnginePages::OnPrint), this);
    chooserHandler_ = g_signal_connect(web_, "run-file-chooser", G_CALLBACK(&EnginePages::OnFileChooser), this);
    context_ = webkit_web_view_get_context(web_);
    downloadHandler_ = g_signal_connect(context_, "download-started", G_CALLBACK(&EnginePages::OnDownload), this);

    content_ = webkit_web_view_get_user_content_manager(web_);
    webkit_user_content_manager_register_script_message_handler_in_world(content_, kActivationHandler, kWorld);
    activationHandler_ =
        g_signal_connect(content_, "script-message-received::activation", G_CALLBACK(&EnginePages::OnActivation), this);
    WebKitUserScript* script =
        webkit_user_script_new_for_world(kActivationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  void LeaveDecisions() {
    for (gulong handler : {decideHandler_, createHandler_, loadHandler_, loadingHandler_, uriHandler_, targetHandler_,
                           motionHandler_, keyHandler_, dialogHandler_, printHandler_, chooserHandler_})
      g_signal_handler_disconnect(web_, handler);
    g_signal_handler_disconnect(context_, downloadHandler_);
    g_signal_handler_disconnect(content_, activationHandler_);
    webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kActivationHandler, kWorld);
    limits_.reset();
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
        webkit_navigation_action_is_redirect(action) != FALSE, webkit_navigation_action_get_mouse_button(action) == 1};
    const bool byPerson = clicked_.TakeFor(reported, shown_);
    const bool approved = approved_.Take(reported.url);
    trust_.Asked(reported.url, approved, reported.redirect);
    if (approved) {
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

  // The page's own dialogs and print requests are answered at once, as a person who
  // declines them would: the engine's own would each hold the person in a modal loop, and
  // a page that asks again after every answer would never let the window close. Alerts are
  // not shown, a confirm is declined, a prompt gets no text, a page may always be left, and
  // nothing is printed or chosen.
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        break;
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        break;
      default:
        break;
    }
    return TRUE;
  }
  static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }
  static gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }

  static void OnActivation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* pages = static_cast<EnginePages*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(value)) return;
    LinkClick click;
    std::string by;
    for (auto [name, text] : {std::pair{"link", &click.link}, std::pair{"page", &click.page}, std::pair{"by", &by}}) {
      JSCValue* field = jsc_value_object_get_property(value, name);
      if (jsc_value_is_string(field)) {
        gchar* chars = jsc_value_to_string(field);
        *text = chars;
        g_free(chars);
      }
      g_object_unref(field);
    }
    if (by == "press") {
      pages->pressed_ = pages->hovered_;
      return;
    }
    pages->clicked_.Forget();
    if (by == "frame") return;
    click.byPointer = by == "pointer" || by == "opaque";
    // A page the person has not acted on yet counts no click; a link the path cannot show
    // is the one the engine's hit test found under the pointer, unchanged since the press.
    const std::string pressed = std::exchange(pages->pressed_, std::string());
    if (by.empty() || click.page.empty() || !pages->trust_.Trusted()) return;
    if (by == "opaque") click.link = pressed == pages->hovered_ ? pressed : std::string();
    if (click.link.empty()) return;
    pages->clicked_.Remember(std::move(click));
  }

  static void OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
    const gchar* link =
        webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    static_cast<EnginePages*>(self)->hovered_ = link ? link : "";
  }

  // A person's own pointer and keys, as the toolkit gets them, before the page sees them.
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
    static_cast<EnginePages*>(self)->trust_.PointerAt(static_cast<int>(event->x_root), static_cast<int>(event->y_root));
    return FALSE;
  }
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    if (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab)
      static_cast<EnginePages*>(self)->trust_.FocusMoved();
    return FALSE;
  }

  // Where the pointer is on the screen.
  void Pointer(int& x, int& y) const {
    x = y = 0;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(web_));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_device_get_position(pointer, nullptr, &x, &y);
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
      pages->hovered_.clear();
      int x = 0;
      int y = 0;
      pages->Pointer(x, y);
      pages->trust_.Committed(pages->shown_, x, y);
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
  gulong targetHandler_ = 0;
  gulong motionHandler_ = 0;
  gulong keyHandler_ = 0;
  gulong dialogHandler_ = 0;
  gulong printHandler_ = 0;
  gulong chooserHandler_ = 0;
  gulong downloadHandler_ = 0;
  gulong activationHandler_ = 0;
  // Full screen, pointer lock, permissions and a page's clipboard writes refused.
  std::unique_ptr<PageLimits> limits_;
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
  // Whether the person's clicks count on the page shown yet.
  PageTrust trust_;
  // The link under the pointer as the engine's hit test found it (inside closed shadow
  // roots too); empty over anything else.
  std::string hovered_;
  // What the hit test found at the last press on no link the path showed.
  std::string pressed_;
  // Calls queued on the event loop check this before touching a closed backend.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<PageBackend> MakeEnginePages(PageEvents& events) {
  if (!wxTheApp) return nullptr;
  return std::make_unique<EnginePages>(events);
}

}  // namespace browser
