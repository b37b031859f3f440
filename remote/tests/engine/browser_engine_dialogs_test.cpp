// Pages that ask again and again for the engine's own dialogs, on the real page engine under
// the test display: print every 300 ms, alert, confirm and prompt in a loop, a file chooser
// on a person's click, a page that asks to stay when left. Each call is answered at once,
// as a person who declines it would, no dialog ever shows, and the window closes. A person
// at the display is played by a watcher that looks for dialogs as they show (also inside a
// dialog's own modal loop) and cancels each, so that a page that would hold the window shows
// up as a count, not as a test that never ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/PageRowFixture.h"
#include "support/WxTestSupport.h"

#include <gtk/gtk.h>
#include <wx/app.h>

using enginetest::PageRow;

namespace {

// A widget of the engine's own script dialog, drawn inside its view.
void CountScriptDialogs(GtkWidget* widget, gpointer count) {
  if (std::string(G_OBJECT_TYPE_NAME(widget)).find("ScriptDialog") != std::string::npos) ++*static_cast<int*>(count);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), &CountScriptDialogs, count);
}

class DialogWatcher {
 public:
  DialogWatcher() { source_ = g_timeout_add(50, &DialogWatcher::Look, this); }
  ~DialogWatcher() { g_source_remove(source_); }
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;

  int Seen() const { return seen_; }

 private:
  static gboolean Look(gpointer self) {
    auto* watcher = static_cast<DialogWatcher*>(self);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      GtkWidget* window = GTK_WIDGET(item->data);
      if (!gtk_widget_get_visible(window)) continue;
      if (GTK_IS_DIALOG(window)) {
        ++watcher->seen_;
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
        continue;
      }
      int inView = 0;
      CountScriptDialogs(window, &inView);
      if (inView > watcher->inView_) watcher->seen_ += inView - watcher->inView_;
      watcher->inView_ = inView;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }

  guint source_ = 0;
  int seen_ = 0;
  int inView_ = 0;
};

const PageRow kRows[] = {
    {"PrintEvery300ms",
     {{"/main.html",
       "<script>var n = 0; setInterval(function () { window.print(); document.title = 'printed ' + ++n; }, 300);"
       "</script>printing"}},
     {},
     "/main.html",
     "TitleChange printed 5",
     {}},
    {"AlertConfirmPromptLoop",
     {{"/main.html",
       "<script>var n = 0; setInterval(function () { alert('hold'); var c = confirm('hold?');"
       " var p = prompt('hold?', 'yes'); document.title = 'answered ' + ++n + ' ' + c + ' ' + p; }, 300);"
       "</script>asking"}},
     {},
     "/main.html",
     "TitleChange answered 3 false null",
     {}},
    {"FileChooserOnAPersonsClick",
     {{"/main.html",
       "<input type=\"file\" style=\"{LEFT}\" onclick=\"document.title = 'choosing'\">"
       "<div style=\"{RIGHT}\" onclick=\"document.title = 'clicked'\">text</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{150, 150}, "TitleChange choosing"}, {{450, 150}, "TitleChange clicked"}}},
    {"LeavingAPageThatAsksToStay",
     {{"/main.html",
       "<script>window.onbeforeunload = function (event) { event.preventDefault(); return 'stay'; };</script>"
       "<a href=\"next.html\" style=\"{FILL}\">next</a>"},
      {"/next.html", "next"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "DocumentComplete {STORE}/next.html"}}},
};

class BrowserEngineDialogsTest : public enginetest::PageRowFixture {};

TEST_P(BrowserEngineDialogsTest, NoneHoldsThePersonAndTheWindowCloses) {
  DialogWatcher person;
  Play();
  if (HasFatalFailure()) return;
  EXPECT_EQ(person.Seen(), 0) << Seen();
  frame->Close(true);
  frame = nullptr;
  ASSERT_TRUE(remotetest::PumpUntil([] { return wxPendingDelete.empty() && wxTopLevelWindows.empty(); },
                                    std::chrono::seconds(60)));
  EXPECT_EQ(person.Seen(), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, BrowserEngineDialogsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<PageRow>& info) { return info.param.name; });

}  // namespace
