#pragma once
// Scripted answers for message boxes (win/prompt.h) and a record of every box shown.
#include <string>
#include <vector>

#include "win/api.h"
#include "win/testing/shown_history.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace prompts {

struct Shown {
  HWND owner;
  std::string caption;
  std::string text;
  UINT type;
  int answer;
};

// Queues answers for the next boxes, first in first out; boxes beyond the script take
// the unattended answer.
void ScriptAnswers(std::vector<int> answers);
// The boxes shown since the last Reset, oldest first: the latest
// testing::kShownHistoryLimit of them.
std::vector<Shown> History();
// Forgets the history and the remaining scripted answers.
void Reset();

}  // namespace prompts
}  // namespace win
