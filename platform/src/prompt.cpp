/*
 * Answers message boxes from scripted answers, a handler the program installs, a dialog under X11,
 * or a fixed unattended answer, in that order. One PromptState behind Prompts() holds script,
 * handler and history, and its mutex is not held while a handler or dialog runs. MessageBox() then
 * records the box with its answer and prints it to stderr.
 */
#include "win/prompt.h"
#include "win/testing/prompts.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

#include "modal_dialog.h"
#include "shown_history.h"
#include "window_driver.h"

namespace win {

namespace {

struct PromptState {
  std::mutex mutex;
  std::deque<int> script;
  std::vector<prompts::Shown> history;
  PromptHandler handler;
};

// A function-local static is built at first use, and safely when threads race for it.
PromptState& Prompts() {
  static PromptState state;
  return state;
}

// Buttons of a box type, with their answers; the last answer is what closing the box gives.
std::vector<std::pair<std::string, int>> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
      return {{"Yes", IDYES}, {"No", IDNO}};
    case MB_RETRYCANCEL:
      return {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
      return {{"Cancel", IDCANCEL}, {"Try Again", IDTRYAGAIN}, {"Continue", IDCONTINUE}};
    default:
      return {{"OK", IDOK}};
  }
}

int AskInDialog(HWND owner, const char* caption, const char* text, UINT type) {
  auto buttons = ButtonsOf(type);
  std::vector<std::string> labels;
  for (auto& b : buttons) labels.push_back(b.first);
  // The default button's index sits in bits 8 to 11: MB_DEFBUTTON2 is 0x100 and gives 1. An index
  // beyond the last button falls back to the first.
  int def = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (def >= static_cast<int>(buttons.size())) def = 0;
  auto result = detail::RunModalDialog(owner, caption, text, labels, def, false, "");
  // A negative index names no button.
  if (result.button < 0) return UnattendedAnswer(type);
  return buttons[static_cast<std::size_t>(result.button)].second;
}

}  // namespace

// MB_YESNO and MB_ABORTRETRYIGNORE offer no Cancel, so they get No and Abort.
int UnattendedAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDCANCEL;
  }
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  const char* shownCaption = caption ? caption : "Error";
  const char* shownText = text ? text : "";

  PromptState& state = Prompts();
  int answer;
  bool scripted = false;
  PromptHandler handler;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.script.empty()) {
      // A scripted answer is used as given, without checking that the box has such a button. The
      // handler stays empty then, so it is not called.
      answer = state.script.front();
      state.script.pop_front();
      scripted = true;
    } else {
      answer = UnattendedAnswer(type);
      // Copied under the lock but called after it is released: a handler may open another box or
      // replace itself, which would deadlock on this non-recursive mutex.
      handler = state.handler;
    }
  }
  // The program's own dialogs first; else, under the X11 driver, a person answers
  // unscripted boxes in a dialog of this layer.
  std::optional<int> asked;
  if (handler) asked = handler(owner, shownText, shownCaption, type);
  if (asked)
    answer = *asked;
  else if (!scripted && detail::Driver().Kind() == WindowDriver::X11)
    answer = AskInDialog(owner, shownCaption, shownText, type);
  {
    // Recorded once the answer is known, so a box opened by the handler appears in the history
    // before the outer one.
    std::lock_guard<std::mutex> lock(state.mutex);
    detail::RecordShown(state.history, prompts::Shown{owner, shownCaption, shownText, type, answer});
  }
  std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
  return answer;
}

// Returns the previous handler, so a caller can put it back later; an empty one removes the
// handler.
PromptHandler SetPromptHandler(PromptHandler handler) {
  PromptState& state = Prompts();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::swap(state.handler, handler);
  return handler;
}

namespace prompts {

// Adds behind answers still waiting; each unanswered box takes one from the front.
void ScriptAnswers(std::vector<int> answers) {
  PromptState& state = Prompts();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.script.insert(state.script.end(), answers.begin(), answers.end());
}

std::vector<Shown> History() {
  PromptState& state = Prompts();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.history;
}

// Leaves the installed handler in place.
void Reset() {
  PromptState& state = Prompts();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.script.clear();
  state.history.clear();
}

}  // namespace prompts
}  // namespace win
