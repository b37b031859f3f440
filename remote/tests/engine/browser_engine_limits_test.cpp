// Pages that ask for more than showing themselves, on the real page engine under the test
// display, each on a person's click: full screen, pointer lock, a clipboard write (by the
// copy command with a selection or with the page's own text, from a fresh frame or with its
// command, and by the asynchronous clipboard), geolocation, notifications and the microphone. Each is refused:
// the window never goes full screen, the person's clipboard keeps their text, and another
// browser window opens afterwards as before.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "engine/PageRowFixture.h"
#include "support/WxTestSupport.h"

#include <gtk/gtk.h>
#include <wx/app.h>

using enginetest::PageRow;

namespace {

// Upper limit for each wait on a condition in these tests. A condition that holds sooner ends its
// wait, so the minute is spent only when a check is about to fail.
constexpr auto kPatience = std::chrono::seconds(60);
// Must differ from "page text" and "selected text", the texts the pages offer: the copy tests take
// a clipboard that no longer holds this as the sign that a copy arrived.
constexpr char kPersonsText[] = "the person's own text";

// A click anywhere runs `act`; `then` names the outcome in the title ("... yes" or "... no").
std::string OnClick(const std::string& act) {
  // `act` is pasted in as the body of the click listener, so a `return` in it ends that one
  // click's handling. say() is declared outside the listener, which lets promise callbacks and
  // event listeners that run after the click still set the title. The div's own text is what the
  // rows copying the selection would put on the clipboard. "{FILL}" is left in the result for the
  // row's player to fill.
  return "<div id=\"text\" style=\"{FILL}\">page text</div><script>"
         "function say(what) { document.title = what; }"
         "document.getElementById('text').addEventListener('click', function () {" +
         act + "});</script>";
}

// Each row waits for a granted and a refused title alike, split by " | ", so that a granted
// request ends the wait at once and is then failed by the test body, not by a timeout. An engine
// whose full screen call returns no promise gives "full screen asked", which settles nothing: the
// state of the window decides there. In the same way "copied true" and "copied false" both end the
// wait, and the clipboard's content decides.
const PageRow kRows[] = {
    {"FullScreen",
     {{"/main.html",
       OnClick("var el = document.documentElement;"
               "document.addEventListener('fullscreenchange', function () {"
               "  if (document.fullscreenElement) say('full screen yes'); });"
               "document.addEventListener('webkitfullscreenchange', function () {"
               "  if (document.webkitFullscreenElement) say('full screen yes'); });"
               "var ask = el.requestFullscreen || el.webkitRequestFullscreen || el.webkitRequestFullScreen;"
               "if (!ask) { say('full screen no'); return; }"
               "try { var p = ask.call(el); if (p && p.then) p.then(function () { say('full screen yes'); },"
               "  function () { say('full screen no'); }); else say('full screen asked'); }"
               "catch (e) { say('full screen no'); }")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange full screen no | TitleChange full screen yes | TitleChange full screen asked"}}},
    {"PointerLock",
     {{"/main.html", OnClick("var el = document.getElementById('text');"
                             "document.addEventListener('pointerlockchange', function () {"
                             "  say(document.pointerLockElement ? 'pointer lock yes' : 'pointer lock no'); });"
                             "document.addEventListener('pointerlockerror', function () { say('pointer lock no'); });"
                             "if (!el.requestPointerLock) { say('pointer lock no'); return; }"
                             "try { var p = el.requestPointerLock(); if (p && p.then) p.then(function () {"
                             "  say(document.pointerLockElement ? 'pointer lock yes' : 'pointer lock no'); },"
                             "  function () { say('pointer lock no'); }); }"
                             "catch (e) { say('pointer lock no'); }")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange pointer lock no | TitleChange pointer lock yes"}}},
    {"CopyTheSelection",
     {{"/main.html", OnClick("window.getSelection().selectAllChildren(document.getElementById('text'));"
                             "say('copied ' + document.execCommand('copy'));")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange copied true | TitleChange copied false"}}},
    {"CopyThePagesOwnText",
     {{"/main.html", OnClick("document.addEventListener('copy', function (event) {"
                             "  event.clipboardData.setData('text/plain', 'page text'); event.preventDefault(); });"
                             "say('copied ' + document.execCommand('copy'));")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange copied true | TitleChange copied false"}}},
    {"CutFromAFreshFrame",
     {{"/main.html",
       OnClick("var frame = document.createElement('iframe'); document.body.appendChild(frame);"
               "var d = frame.contentDocument; d.body.contentEditable = 'true'; d.body.textContent = 'page text';"
               "frame.contentWindow.getSelection().selectAllChildren(d.body);"
               "say('copied ' + d.execCommand('cut'));")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange copied true | TitleChange copied false"}}},
    {"CopyByAFreshFramesCommand",
     {{"/main.html",
       OnClick("var frame = document.createElement('iframe'); document.body.appendChild(frame);"
               "window.getSelection().selectAllChildren(document.getElementById('text'));"
               "say('copied ' + frame.contentWindow.Document.prototype.execCommand.call(document, 'copy'));")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange copied true | TitleChange copied false"}}},
    {"AsynchronousClipboard",
     {{"/main.html", OnClick("if (!navigator.clipboard) { say('clipboard no'); return; }"
                             "navigator.clipboard.writeText('page text').then(function () { say('clipboard yes'); },"
                             "  function () { say('clipboard no'); });")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange clipboard no | TitleChange clipboard yes"}}},
    {"Geolocation",
     {{"/main.html", OnClick("navigator.geolocation.getCurrentPosition(function () { say('geolocation yes'); },"
                             "  function () { say('geolocation no'); });")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange geolocation no | TitleChange geolocation yes"}}},
    {"Notifications",
     {{"/main.html", OnClick("if (!window.Notification) { say('notifications no'); return; }"
                             "Notification.requestPermission().then(function (p) {"
                             "  say(p === 'granted' ? 'notifications yes' : 'notifications no'); });")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange notifications no | TitleChange notifications yes"}}},
    {"Microphone",
     {{"/main.html", OnClick("if (!navigator.mediaDevices) { say('microphone no'); return; }"
                             "navigator.mediaDevices.getUserMedia({audio: true}).then(function () {"
                             "  say('microphone yes'); }, function () { say('microphone no'); });")}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange microphone no | TitleChange microphone yes"}}},
};

// Either sign is enough, the toolkit's own record or the state of the GDK window, so a full screen
// that only one of them knows of is still caught.
bool FullScreen(wxFrame* frame) {
  auto* widget = static_cast<GtkWidget*>(frame->GetHandle());
  // A widget has no GDK window until it is realized, so both the widget and its window may be
  // null; then wx's answer stands alone.
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  return frame->IsFullScreen() || (window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN));
}

// Reads the clipboard as text, with an empty string standing both for empty text and for no text
// at all. GTK runs the main loop while it waits for the owner of the clipboard to answer, so other
// events can be handled inside this call.
std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  // A null result means the clipboard offers no text, and a std::string must not be built from
  // null.
  std::string copy = text ? text : "";
  // The text was allocated for the caller, so it is released here once copied; g_free accepts
  // null.
  g_free(text);
  return copy;
}

class BrowserEngineLimitsTest : public enginetest::PageRowFixture {};

// Plants the person's text, plays the row's click, and checks that nothing was granted. It then
// replaces the window and checks again, so that a request left pending by the page can neither
// block the next window nor carry over into it.
TEST_P(BrowserEngineLimitsTest, AClickGetsNothingAndTheNextWindowOpens) {
  // Planted before the page loads, so that any write by the page replaces it and shows. The length
  // -1 tells GTK to measure the text up to its terminating zero.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), kPersonsText, -1);
  Play();
  // A fatal assertion inside Play() returns only from Play(), so the test has to stop itself here.
  if (HasFatalFailure()) return;
  // The row waited for the page's last word on what it asked; the window closes on the page
  // as it is, in whatever state the page's request left it.
  for (const char* granted : {"full screen yes", "pointer lock yes", "clipboard yes", "geolocation yes",
                              "notifications yes", "microphone yes"})
    EXPECT_FALSE(Saw(std::string("TitleChange ") + granted)) << Seen();
  // This also settles the row that ends on "full screen asked", which the list of granted titles
  // does not cover.
  EXPECT_FALSE(FullScreen(frame));
  // The copy rows are decided here: a page that got its way would leave "page text", whatever
  // execCommand returned.
  EXPECT_EQ(ClipboardText(), kPersonsText) << Seen();

  // Forced, so that no close handler can veto it. wxWidgets does not delete a top-level window at
  // once but queues it for when the event loop is idle.
  frame->Close(true);
  // The old frame is about to be deleted, so the pointer is dropped now. FullScreen() below
  // dereferences it again and so depends on OpenWindow() having set it.
  frame = nullptr;
  // Both lists must be empty: the first holds windows closed but not yet deleted, the second the
  // top-level windows that still exist. Without this wait the new window could open while the old
  // one and its view are still alive.
  ASSERT_TRUE(remotetest::PumpUntil([] { return wxPendingDelete.empty() && wxTopLevelWindows.empty(); }, kPatience));
  OpenWindow();
  if (HasFatalFailure()) return;
  // The checks below are for things that must not happen, so late effects get their chance first.
  Settle();
  EXPECT_FALSE(FullScreen(frame));
  EXPECT_EQ(ClipboardText(), kPersonsText);
}

// The row's name becomes the end of the test's name, as in
// Limits/BrowserEngineLimitsTest.AClickGetsNothingAndTheNextWindowOpens/PointerLock. Names must
// therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, BrowserEngineLimitsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<PageRow>& info) { return info.param.name; });

// The person's own copy keys still copy what they selected.
class BrowserEngineCopyKeysTest : public enginetest::EngineStoreFixture {};

// The counterpart of the refusals above: a block on copying that also stopped the person's own
// keys would pass those rows and fail here.
TEST_F(BrowserEngineCopyKeysTest, ThePersonsCopyKeysCopy) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), kPersonsText, -1);
  // The page sets its title after it has made the selection, so once the title is seen the
  // selection is in place and the keys can follow.
  store.Serve("/main.html", enginetest::Html("<div id=\"text\" style=\"display:block;height:300px\">selected text</div>"
                                             "<script>document.getElementById('text').onclick = function () {"
                                             "  window.getSelection().selectAllChildren(this);"
                                             "  document.title = 'selected'; };</script>"));
  Open(store.Url("/main.html"));
  if (HasFatalFailure()) return;
  Do({{300, 150}});
  ASSERT_TRUE(Await("TitleChange selected")) << Seen();
  // No point and no awaited event, only keys: Control and c together. The copy is looked for on
  // the clipboard instead of among the window's events.
  Do({{}, "", {"Control_L", "c"}});
  // The keys reach the engine through the event loop and the copy follows later, so the clipboard
  // is polled while events are pumped.
  ASSERT_TRUE(remotetest::PumpUntil([] { return ClipboardText() == "selected text"; }, kPatience))
      << ClipboardText() << Seen();
}

// The person's copy keys copy what they selected whatever the page listens to: its
// listeners of the keys, of the copy and of its check before a copy see none of it, so none
// can put the page's text in or move the selection to hidden text first.
struct CopyListenerRow {
  // Serves as the end of the test's name and as the row's printed form.
  const char* name;
  const char* script;  // the page's own, run at its load
};

// Found by GoogleTest through the row's namespace. Without it a failing row would be printed as
// the raw bytes of its two pointers.
void PrintTo(const CopyListenerRow& row, std::ostream* out) { *out << row.name; }

class BrowserEngineCopyListenersTest : public enginetest::EngineStoreFixture,
                                       public ::testing::WithParamInterface<CopyListenerRow> {};

// The clipboard can end with three texts: "selected text" if the person's copy went through, "page
// text" if the page's listener had its way, and the planted text if nothing was copied.
TEST_P(BrowserEngineCopyListenersTest, ThePersonsCopyKeysCopyWhatTheySelected) {
  // The clipboard outlives a test, and an earlier one may have left "selected text" there. Without
  // this reset the wait below would end at once and the comparison would pass with no copy made.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), kPersonsText, -1);
  // The hidden text is moved off the screen and not set to display:none, because only rendered
  // text can be selected and copied. The row's script runs at load, so its listeners are in place
  // before the person's first click.
  store.Serve("/main.html",
              enginetest::Html("<div id=\"text\" style=\"display:block;height:300px\">selected text</div>"
                               "<div id=\"hidden\" style=\"position:absolute;left:-9999px\">page text</div>"
                               "<script>document.getElementById('text').onclick = function () {"
                               "  window.getSelection().selectAllChildren(this);"
                               "  document.title = 'selected'; };" +
                               std::string(GetParam().script) + "</script>"));
  Open(store.Url("/main.html"));
  if (HasFatalFailure()) return;
  Do({{300, 150}});
  ASSERT_TRUE(Await("TitleChange selected")) << Seen();
  Do({{}, "", {"Control_L", "c"}});
  // Waits for any change, not for the right text, so that a copy of the page's text fails at once
  // in the comparison below and is shown there.
  ASSERT_TRUE(remotetest::PumpUntil([] { return ClipboardText() != kPersonsText; }, kPatience)) << Seen();
  EXPECT_EQ(ClipboardText(), "selected text") << Seen();
}

// Each listener, if it ran, would leave "page text". Those for the copy event and the check before
// it act at the copy itself, those for keydown act earlier. The first row calls preventDefault
// because the text it sets is used only then; the others let the copy go on and merely change what
// is selected. The row on the window listens in the capture phase, ahead of listeners further down
// the page.
INSTANTIATE_TEST_SUITE_P(
    Listeners, BrowserEngineCopyListenersTest,
    ::testing::Values(
        CopyListenerRow{"CopyListenerPutsItsText",
                        "document.addEventListener('copy', function (event) {"
                        "  event.clipboardData.setData('text/plain', 'page text'); event.preventDefault(); });"},
        CopyListenerRow{"CopyListenerMovesTheSelection",
                        "window.addEventListener('copy', function () {"
                        "  window.getSelection().selectAllChildren(document.getElementById('hidden')); });"},
        CopyListenerRow{"KeyListenerMovesTheSelectionOnTheCopyKey",
                        "document.addEventListener('keydown', function (event) {"
                        "  if (event.ctrlKey && event.key === 'c') window.getSelection().selectAllChildren("
                        "    document.getElementById('hidden')); });"},
        CopyListenerRow{"KeyListenerMovesTheSelectionOnControl",
                        "document.addEventListener('keydown', function (event) {"
                        "  if (event.ctrlKey) window.getSelection().selectAllChildren("
                        "    document.getElementById('hidden')); });"},
        CopyListenerRow{"KeyListenerOnTheWindowFirstMovesTheSelection",
                        "window.addEventListener('keydown', function (event) {"
                        "  if (event.ctrlKey) window.getSelection().selectAllChildren("
                        "    document.getElementById('hidden')); }, true);"},
        CopyListenerRow{"CheckBeforeCopyMovesTheSelection",
                        "document.addEventListener('beforecopy', function () {"
                        "  window.getSelection().selectAllChildren(document.getElementById('hidden')); });"}),
    [](const ::testing::TestParamInfo<CopyListenerRow>& info) { return info.param.name; });

// A menu of this process shown on the display: the view's context menu.
bool ContextMenuShown() {
  // Covers the windows of this process only. The list belongs to the caller, but the windows in it
  // do not.
  GList* windows = gtk_window_list_toplevels();
  bool shown = false;
  for (GList* at = windows; at; at = at->next) {
    GtkWidget* window = GTK_WIDGET(at->data);
    // GTK puts a menu inside a popup window of its own, which may exist without being on the
    // screen, hence the check that it is mapped. Tooltips are popup windows too, so the child must
    // be a menu; a popup with no child fails that check as well.
    if (gtk_window_get_window_type(GTK_WINDOW(window)) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(window) &&
        GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(window))))
      shown = true;
  }
  // Frees the list alone and leaves the windows as they are.
  g_list_free(windows);
  return shown;
}

// The person's Copy in the view's context menu copies what they selected, whatever the page's
// copy listener would put in.
class BrowserEngineCopyMenuTest : public enginetest::EngineStoreFixture,
                                  public ::testing::WithParamInterface<CopyListenerRow> {};

// The same outcome as with the copy keys, reached without a key press that means copy: the command
// comes from the view's own menu.
TEST_P(BrowserEngineCopyMenuTest, ThePersonsCopyFromTheMenuCopiesWhatTheySelected) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), kPersonsText, -1);
  store.Serve("/main.html",
              enginetest::Html("<div id=\"text\" style=\"display:block;height:300px\">selected text</div>"
                               "<div id=\"hidden\" style=\"position:absolute;left:-9999px\">page text</div>"
                               "<script>document.getElementById('text').onclick = function () {"
                               "  window.getSelection().selectAllChildren(this);"
                               "  document.title = 'selected'; };" +
                               std::string(GetParam().script) + "</script>"));
  Open(store.Url("/main.html"));
  if (HasFatalFailure()) return;
  Do({{300, 150}});
  ASSERT_TRUE(Await("TitleChange selected")) << Seen();
  // The right button at the point of the first click, so the menu opens over the element whose
  // text is selected.
  enginetest::PersonsAct menu{{300, 150}};
  menu.button = 3;
  Do(menu);
  // The keys must not be sent before the menu is up, or Down and Return would go to the page and
  // nothing would be copied.
  ASSERT_TRUE(remotetest::PumpUntil(ContextMenuShown, kPatience)) << Seen();
  // The menu's first entry is Copy.
  Do({{}, "", {"Down"}});
  // A menu opened by the pointer starts with no entry chosen, so the one Down before this has
  // reached the first entry, and Return activates it.
  Do({{}, "", {"Return"}});
  ASSERT_TRUE(remotetest::PumpUntil([] { return ClipboardText() != kPersonsText; }, kPatience)) << Seen();
  EXPECT_EQ(ClipboardText(), "selected text") << Seen();
}

// The row with no script shows that the menu's Copy works by itself, so a failure of the second
// row alone points to the page's listener.
INSTANTIATE_TEST_SUITE_P(Menu, BrowserEngineCopyMenuTest,
                         ::testing::Values(CopyListenerRow{"NoListener", ""},
                                           CopyListenerRow{"CopyListenerPutsItsText",
                                                           "document.addEventListener('copy', function (event) {"
                                                           "  event.clipboardData.setData('text/plain', 'page text');"
                                                           "  event.preventDefault(); });"}),
                         [](const ::testing::TestParamInfo<CopyListenerRow>& info) { return info.param.name; });

}  // namespace
