/*
 * Checks which answer win::MessageBox gives when nobody is there to click, and where that answer
 * comes from: a scripted answer first, then an installed handler, then a default that depends on
 * the buttons. The boxes shown are read back through win::prompts::History. Script, history and
 * handler outlive a single test, so the fixture clears them. Standard error is captured around the
 * calls because an unattended box prints itself there.
 */
#include "win/prompt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "win/hosted_window.h"
#include "win/testing/prompts.h"

namespace {

// Clears scripted answers and history on both sides of a test, and removes the handler afterwards,
// since a handler may capture locals of the test that installed it.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override { win::prompts::Reset(); }
  void TearDown() override {
    win::SetPromptHandler({});
    win::prompts::Reset();
  }
};

TEST_F(PromptTest, TheHistoryKeepsOnlyTheLatestBoxes) {
  // Three boxes more than the history holds, so boxes 0 to 2 must drop out and box 3 becomes the
  // oldest one left.
  const std::size_t shown = win::testing::kShownHistoryLimit + 3;
  ::testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < shown; ++i)
    win::MessageBox(nullptr, ("box " + std::to_string(i)).c_str(), "Alert", win::MB_OK);
  ::testing::internal::GetCapturedStderr();
  const std::vector<win::prompts::Shown> history = win::prompts::History();
  ASSERT_EQ(history.size(), win::testing::kShownHistoryLimit);
  EXPECT_EQ(history.front().text, "box 3");
  EXPECT_EQ(history.back().text, "box " + std::to_string(shown - 1));
}

TEST_F(PromptTest, UnattendedBoxPrintsAndTakesTheSafeAnswer) {
  // A button set and the answer expected without a script or handler. Yes/No gives No even when
  // Yes is named as the default button.
  struct Case {
    win::UINT type;
    int answer;
  };
  const Case cases[] = {
      {win::MB_OK, win::IDOK},
      {win::MB_OK | win::MB_SYSTEMMODAL | win::MB_ICONWARNING, win::IDOK},
      {win::MB_YESNO, win::IDNO},
      {win::MB_YESNO | win::MB_DEFBUTTON1, win::IDNO},
      {win::MB_OKCANCEL, win::IDCANCEL},
      {win::MB_YESNOCANCEL, win::IDCANCEL},
      {win::MB_RETRYCANCEL, win::IDCANCEL},
      {win::MB_ABORTRETRYIGNORE, win::IDABORT},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    int answer = win::MessageBox(nullptr, "Something happened.", "Alert", c.type);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The type is printed on failure because the loop runs many cases through the same line.
    EXPECT_EQ(answer, c.answer) << "type " << c.type;
    EXPECT_NE(err.find("Alert"), std::string::npos);
    EXPECT_NE(err.find("Something happened."), std::string::npos);
  }
  EXPECT_EQ(win::prompts::History().size(), std::size(cases));
}

TEST_F(PromptTest, ScriptedAnswersComeInOrderThenTheDefaultReturns) {
  win::prompts::ScriptAnswers({win::IDYES, win::IDNO});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(win::MessageBox(nullptr, "one", "Q", win::MB_YESNO), win::IDYES);
  EXPECT_EQ(win::MessageBox(nullptr, "two", "Q", win::MB_YESNO), win::IDNO);
  // The two scripted answers are used up, so this box gets the unattended No.
  EXPECT_EQ(win::MessageBox(nullptr, "three", "Q", win::MB_YESNO), win::IDNO);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(PromptTest, HistoryRecordsOwnerCaptionTextTypeAndAnswer) {
  // An arbitrary handle value; the history only has to hand the same one back.
  auto owner = reinterpret_cast<win::HWND>(0x1234);
  win::prompts::ScriptAnswers({win::IDYES});
  ::testing::internal::CaptureStderr();
  win::MessageBox(owner, "Reset?", "Remove All Wrappers", win::MB_YESNO);
  win::MessageBox(nullptr, nullptr, nullptr, win::MB_OK);
  ::testing::internal::GetCapturedStderr();

  auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[0].caption, "Remove All Wrappers");
  EXPECT_EQ(shown[0].text, "Reset?");
  EXPECT_EQ(shown[0].type, win::MB_YESNO);
  EXPECT_EQ(shown[0].answer, win::IDYES);
  // A null caption is shown as the system shows it; a null text as nothing.
  EXPECT_EQ(shown[1].owner, nullptr);
  EXPECT_EQ(shown[1].caption, "Error");
  EXPECT_EQ(shown[1].text, "");
  EXPECT_EQ(shown[1].answer, win::IDOK);

  win::prompts::Reset();
  EXPECT_TRUE(win::prompts::History().empty());
}

// A program with dialogs of its own asks every unscripted box there, and finds the
// toolkit window that a hosted owner handle stands for.
TEST_F(PromptTest, AnInstalledHandlerAsksTheBoxesNoScriptAnswers) {
  // Only the address matters here: it stands in for a toolkit window and is compared with what the
  // handler receives.
  int toolkitWindow = 0;
  const win::HWND owner = win::CreateHostedWindow(&toolkitWindow);
  ASSERT_TRUE(win::IsWindow(owner));
  EXPECT_FALSE(win::IsWindowVisible(owner));
  // What the handler was given, with the texts copied into strings so that they can be checked
  // after the box has returned.
  struct Asked {
    void* parent;
    std::string text;
    std::string caption;
    win::UINT type;
  };
  std::vector<Asked> asked;
  // One entry is taken per handler call: Yes for the first box, and no answer for the second,
  // which passes it back to the layer. A third call would find the list empty, so the test must
  // ask the handler exactly twice.
  std::vector<std::optional<int>> answers{win::IDYES, std::nullopt};
  // The result tells whether a handler was installed before: false here, true when this one is
  // removed below.
  EXPECT_FALSE(win::SetPromptHandler([&](win::HWND o, const char* text, const char* caption, win::UINT type) {
    asked.push_back({win::HostedToolkitWindow(o), text, caption, type});
    const std::optional<int> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }));

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(win::MessageBox(owner, "Replace?", "Confirm File Replace", win::MB_YESNOCANCEL), win::IDYES);
  // Left to the layer: the unattended answer.
  EXPECT_EQ(win::MessageBox(owner, "Create?", nullptr, win::MB_YESNO), win::IDNO);
  // A scripted answer never reaches the handler.
  win::prompts::ScriptAnswers({win::IDYES});
  EXPECT_EQ(win::MessageBox(nullptr, "Scripted?", "Q", win::MB_YESNO), win::IDYES);
  EXPECT_TRUE(win::SetPromptHandler({}));
  EXPECT_EQ(win::MessageBox(owner, "Alone?", "Q", win::MB_YESNO), win::IDNO);
  ::testing::internal::GetCapturedStderr();

  // Four boxes were shown, but the scripted one and the one after removal passed the handler by.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].parent, &toolkitWindow);
  EXPECT_EQ(asked[0].text, "Replace?");
  EXPECT_EQ(asked[0].caption, "Confirm File Replace");
  EXPECT_EQ(asked[0].type, win::MB_YESNOCANCEL);
  // The null caption was already replaced before the handler saw it.
  EXPECT_EQ(asked[1].caption, "Error");
  const auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[0].answer, win::IDYES);
  EXPECT_EQ(shown[1].answer, win::IDNO);

  // Only live hosted handles stand for a toolkit window.
  EXPECT_EQ(win::HostedToolkitWindow(nullptr), nullptr);
  // Destroying the handle must also end its link to the toolkit window.
  EXPECT_TRUE(win::DestroyWindow(owner));
  EXPECT_EQ(win::HostedToolkitWindow(owner), nullptr);
}

}  // namespace
