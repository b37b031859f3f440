#include "win/prompt.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace win {

namespace {

struct PromptState {
  std::mutex mutex;
  std::deque<int> script;
  std::vector<prompts::Shown> history;
};

PromptState& State() {
  static PromptState state;
  return state;
}

}  // namespace

int UnattendedAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  const char* shownCaption = caption ? caption : "Error";
  const char* shownText = text ? text : "";

  PromptState& state = State();
  int answer;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.script.empty()) {
      answer = state.script.front();
      state.script.pop_front();
    } else {
      answer = UnattendedAnswer(type);
    }
    state.history.push_back({owner, shownCaption, shownText, type, answer});
  }
  std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
  return answer;
}

namespace prompts {

void ScriptAnswers(std::vector<int> answers) {
  PromptState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.script.insert(state.script.end(), answers.begin(), answers.end());
}

std::vector<Shown> History() {
  PromptState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.history;
}

void Reset() {
  PromptState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.script.clear();
  state.history.clear();
}

}  // namespace prompts
}  // namespace win
