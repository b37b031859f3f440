#pragma once
// What a page gets beyond showing itself and following links: nothing. Full screen, pointer
// lock and the clipboard's asynchronous interface are switched off in the view's settings,
// every permission a page asks for (geolocation, notifications, media, pointer lock,
// clipboard) is denied, a request for full screen is refused before the engine acts on it,
// a page's own copy and cut commands are refused, and a script of the control's own, the
// first listener in every frame, stops any other copy or cut that no person asked for, so
// that the person's clipboard keeps what they put there. The person's copy keys and the
// view's context menu's Copy go on, out of the page's listeners' sight, and copy the
// selection as the person made it.
//
// Lives as long as the control's view; its handlers go with it. GUI thread only.
#include <webkit2/webkit2.h>

#include <string>

namespace browser {

class PageLimits {
 public:
  // `world` is the script world of the control's own scripts, out of the page's reach.
  PageLimits(WebKitWebView* web, const char* world);
  ~PageLimits();
  PageLimits(const PageLimits&) = delete;
  PageLimits& operator=(const PageLimits&) = delete;

 private:
  static gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static gboolean OnEnterFullscreen(WebKitWebView*, gpointer);
  static gboolean OnContextMenu(WebKitWebView* web, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                gpointer self);
  static void OnPersonsCopy(GSimpleAction* action, GVariant*, gpointer web);

  WebKitWebView* web_;
  std::string world_;
  gulong permissionHandler_ = 0;
  gulong fullscreenHandler_ = 0;
  gulong menuHandler_ = 0;
};

}  // namespace browser
