#include "PageLimits.h"

#include <cstring>

namespace browser {

namespace {

// A copy or cut is the person's only right after their own copy keys, once the keys' dispatch
// has ended without the page taking them, or by their choice of Copy in the view's context
// menu: a page's listener of the keys, of a click or of anything else that copies is not the
// person. No listener of the page sees the person's copy keys or any copy or cut: none can
// put its own text in. The selection as it was when the person began the keys (before the
// page's listeners of that first key ran: Control or Shift held) or opened the menu is what
// the engine copies, put back if anything moved it meanwhile. Any other copy or cut lets the
// selection go, so the engine finds nothing to write.
constexpr char kCopyGuardScript[] = R"(
(function () {
  var keys = null;
  var chosen = null;
  var held = null;
  var atMenu = null;
  var command = null;
  function copyKeys(event) {
    var key = String(event.key || '').toLowerCase();
    if (event.altKey || event.metaKey) return false;
    if (event.ctrlKey) return key === 'c' || key === 'x' || key === 'insert';
    return event.shiftKey && key === 'delete';
  }
  function selectedNow() {
    var selection = window.getSelection();
    var ranges = [];
    for (var i = 0; selection && i < selection.rangeCount; ++i) ranges.push(selection.getRangeAt(i).cloneRange());
    return ranges;
  }
  function same(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) {
      if (a[i].startContainer !== b[i].startContainer || a[i].startOffset !== b[i].startOffset ||
          a[i].endContainer !== b[i].endContainer || a[i].endOffset !== b[i].endOffset) return false;
    }
    return true;
  }
  // Only when moved: a selection inside a text field is the field's own, not the page's.
  function putBack(ranges) {
    var selection = window.getSelection();
    if (!selection || same(selectedNow(), ranges)) return;
    selection.removeAllRanges();
    for (var i = 0; i < ranges.length; ++i) selection.addRange(ranges[i]);
  }
  function modifier(event) { return event.key === 'Control' || event.key === 'Shift'; }
  window.addEventListener('keydown', function (event) {
    if (!event.isTrusted) return;
    if (modifier(event)) {
      if (held === null) held = selectedNow();
      keys = null;
      return;
    }
    keys = copyKeys(event) ? event : null;
    chosen = keys ? held || selectedNow() : null;
    if (keys) event.stopImmediatePropagation();
    else held = null;
  }, true);
  window.addEventListener('keyup', function (event) {
    if (!event.isTrusted) return;
    keys = null;
    if (modifier(event)) held = null;
  }, true);
  window.addEventListener('pointerdown', function (event) {
    if (!event.isTrusted) return;
    keys = null;
    held = null;
  }, true);
  window.addEventListener('contextmenu', function (event) {
    if (event.isTrusted) atMenu = selectedNow();
  }, true);
  // Called by the control alone, from the person's choice of Copy in the menu; the page's
  // world has no such name.
  window.pelorinPersonsCopy = function () {
    command = atMenu || selectedNow();
    atMenu = null;
  };
  function guard(event) {
    var byPerson = keys !== null && keys.eventPhase === 0 && !keys.defaultPrevented;
    var ranges = chosen;
    if (command !== null && event.type === 'copy') {
      byPerson = true;
      ranges = command;
    }
    keys = null;
    chosen = null;
    command = null;
    event.stopImmediatePropagation();
    if (byPerson) {
      putBack(ranges);
      return;
    }
    var selection = window.getSelection();
    if (selection) selection.removeAllRanges();
  }
  function before(event) { if (keys !== null || command !== null) event.stopImmediatePropagation(); }
  window.addEventListener('beforecopy', before, true);
  window.addEventListener('beforecut', before, true);
  window.addEventListener('copy', guard, true);
  window.addEventListener('cut', guard, true);
})();
)";

// In the page's own world: the copy and cut commands a page's script gives are refused
// before the engine runs them, which, even stopped, would empty the clipboard. The person's
// copy keys go through the engine's key bindings, not through this.
constexpr char kCommandGuardScript[] = R"(
(function () {
  var execute = Document.prototype.execCommand;
  Object.defineProperty(Document.prototype, 'execCommand', {
    value: function (command) {
      var name = String(command).toLowerCase();
      if (name === 'copy' || name === 'cut') return false;
      return execute.apply(this, arguments);
    },
    writable: false, configurable: false, enumerable: true
  });
})();
)";

// Engine features a page could use to take the screen, the pointer or the clipboard.
constexpr const char* kFeaturesOff[] = {"FullScreen", "PointerLock", "PointerLockOptions", "AsyncClipboardAPI",
                                        "FullScreenKeyboardLock"};

void SwitchOffFeatures(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    for (const char* off : kFeaturesOff)
      if (id && std::strcmp(id, off) == 0) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

PageLimits::PageLimits(WebKitWebView* web, const char* world) : web_(web), world_(world) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_);
  webkit_settings_set_enable_fullscreen(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  SwitchOffFeatures(settings);

  // A view is never full screen: the engine keeps its full-screen state past a view closed
  // in full screen, and the next view's first page then crashes the process on it. The
  // toolkit's handlers are set aside, so that these answers are the only ones.
  for (const char* signal : {"permission-request", "enter-fullscreen", "leave-fullscreen"}) {
    const guint id = g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW);
    const auto unblocked = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
    while (const gulong handler = g_signal_handler_find(web_, unblocked, id, 0, nullptr, nullptr, nullptr))
      g_signal_handler_block(web_, handler);
  }
  permissionHandler_ = g_signal_connect(web_, "permission-request", G_CALLBACK(&PageLimits::OnPermission), nullptr);
  fullscreenHandler_ = g_signal_connect(web_, "enter-fullscreen", G_CALLBACK(&PageLimits::OnEnterFullscreen), nullptr);
  menuHandler_ = g_signal_connect(web_, "context-menu", G_CALLBACK(&PageLimits::OnContextMenu), this);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(web_);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(kCopyGuardScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  script = webkit_user_script_new(kCommandGuardScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

PageLimits::~PageLimits() {
  g_signal_handler_disconnect(web_, permissionHandler_);
  g_signal_handler_disconnect(web_, fullscreenHandler_);
  g_signal_handler_disconnect(web_, menuHandler_);
}

// The menu's Copy is the control's own: it tells the control's script that the copy to come
// is the person's, then has the engine copy. The engine's own would be taken for a page's.
gboolean PageLimits::OnContextMenu(WebKitWebView* web, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                   gpointer self) {
  guint position = 0;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next, ++position) {
    auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
    if (webkit_context_menu_item_get_stock_action(entry) != WEBKIT_CONTEXT_MENU_ACTION_COPY) continue;
    GSimpleAction* copy = g_simple_action_new("pelorin-persons-copy", nullptr);
    g_signal_connect_data(copy, "activate", G_CALLBACK(&PageLimits::OnPersonsCopy), g_object_ref(web),
                          reinterpret_cast<GClosureNotify>(+[](gpointer view, GClosure*) { g_object_unref(view); }),
                          GConnectFlags(0));
    g_object_set_data_full(G_OBJECT(copy), "world", g_strdup(static_cast<PageLimits*>(self)->world_.c_str()), g_free);
    WebKitContextMenuItem* own = webkit_context_menu_item_new_from_gaction(G_ACTION(copy), "_Copy", nullptr);
    g_object_unref(copy);
    webkit_context_menu_remove(menu, entry);
    webkit_context_menu_insert(menu, own, static_cast<gint>(position));
    break;
  }
  return FALSE;
}

void PageLimits::OnPersonsCopy(GSimpleAction* action, GVariant*, gpointer web) {
  const auto* world = static_cast<const char*>(g_object_get_data(G_OBJECT(action), "world"));
  // Both go to the page's process in this order.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web), "window.pelorinPersonsCopy();", -1, world, nullptr, nullptr,
                                      nullptr, nullptr);
  webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(web), WEBKIT_EDITING_COMMAND_COPY);
}

gboolean PageLimits::OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// Handled: the engine does not enter full screen.
gboolean PageLimits::OnEnterFullscreen(WebKitWebView*, gpointer) { return TRUE; }

}  // namespace browser
