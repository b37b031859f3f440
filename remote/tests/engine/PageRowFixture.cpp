/*
 * Turns one table row into a run in the browser window. Play serves the row's pages with their
 * placeholders filled in by Filled, opens the start page, then performs the acts in order, waiting
 * after an act for the event line it names. Pages and the redirect are in place before the window
 * is told to open anything.
 */
#include "engine/PageRowFixture.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "support/WxTestSupport.h"

namespace enginetest {

namespace {

constexpr char kFill[] = "display:block;position:fixed;left:0;top:0;width:100%;height:100%";
constexpr char kLeft[] = "display:block;position:fixed;left:0;top:0;width:50%;height:100%";
constexpr char kRight[] = "display:block;position:fixed;left:50%;top:0;width:50%;height:100%";

std::string Replaced(std::string text, const std::string& token, const std::string& by) {
  // The search resumes behind the inserted text, so a replacement that contains the token is not
  // expanded again.
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
    text.replace(at, token.size(), by);
  return text;
}

}  // namespace

std::string PageRowFixture::Filled(std::string text) const {
  const std::string& open = GetParam().open;
  // An opening brace marks a full address such as {OTHER}/a.html; anything else is a path on the
  // store.
  const std::string opened = open.rfind('{', 0) == 0 ? open : store.Url(open);
  // Has to come first: the inserted address may itself hold {STORE} or {OTHER}, which the later
  // replacements resolve.
  text = Replaced(text, "{OPEN}", opened);
  text = Replaced(text, "{FILL}", kFill);
  text = Replaced(text, "{LEFT}", kLeft);
  text = Replaced(text, "{RIGHT}", kRight);
  text = Replaced(text, "{F}", Forvane());
  text = Replaced(text, "{D}", store.Url("/doc.xml"));
  text = Replaced(text, "{STORE}", store.Url(""));
  return Replaced(text, "{OTHER}", other.Url(""));
}

void PageRowFixture::Play() {
  const PageRow& row = GetParam();
  for (const auto& [path, body] : row.storePages) store.Serve(path, Html(Filled(body)));
  for (const auto& [path, body] : row.otherPages) other.Serve(path, Html(Filled(body)));
  if (row.redirect) {
    simhttp::Response redirect;
    redirect.status = 302;
    redirect.reason = "Found";
    redirect.headers = {{"Location", Forvane()}};
    store.Serve(row.redirect, redirect);
  }
  window->OpenUrl(wxString::FromUTF8(Filled("{OPEN}")));
  ASSERT_TRUE(Await(Filled(row.opened))) << remotetest::SaveScreenshot(frame, "engine_rows") << Seen();
  for (const PersonsAct& act : row.acts) {
    Do(act);
    if (act.then.empty()) continue;
    std::vector<std::string> lines;
    const std::string then = Filled(act.then);
    // Splits at " | ". For "A | B", bar is 1 and gives "A", then from is 4, no further bar is
    // found, and the rest, "B", is the last line.
    for (std::size_t from = 0, bar = 0; bar != std::string::npos; from = bar + 3) {
      bar = then.find(" | ", from);
      lines.push_back(then.substr(from, bar == std::string::npos ? bar : bar - from));
    }
    // One of the lines is enough, and one recorded before the act counts too.
    ASSERT_TRUE(remotetest::PumpUntil(
        [&] { return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return Saw(line); }); },
        std::chrono::seconds(60)))
        << remotetest::SaveScreenshot(frame, "engine_rows") << Seen();
  }
}

}  // namespace enginetest
