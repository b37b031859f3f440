#include "win/prompt.h"

#include <gtest/gtest.h>

namespace {

class PromptTest : public testing::Test {
 protected:
  void SetUp() override { win::prompts::Reset(); }
  void TearDown() override { win::prompts::Reset(); }
};

TEST_F(PromptTest, UnattendedBoxPrintsAndTakesTheSafeAnswer) {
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
    testing::internal::CaptureStderr();
    int answer = win::MessageBox(nullptr, "Something happened.", "Alert", c.type);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << "type " << c.type;
    EXPECT_NE(err.find("Alert"), std::string::npos);
    EXPECT_NE(err.find("Something happened."), std::string::npos);
  }
  EXPECT_EQ(win::prompts::History().size(), std::size(cases));
}

TEST_F(PromptTest, ScriptedAnswersComeInOrderThenTheDefaultReturns) {
  win::prompts::ScriptAnswers({win::IDYES, win::IDNO});
  testing::internal::CaptureStderr();
  EXPECT_EQ(win::MessageBox(nullptr, "one", "Q", win::MB_YESNO), win::IDYES);
  EXPECT_EQ(win::MessageBox(nullptr, "two", "Q", win::MB_YESNO), win::IDNO);
  EXPECT_EQ(win::MessageBox(nullptr, "three", "Q", win::MB_YESNO), win::IDNO);
  testing::internal::GetCapturedStderr();
}

TEST_F(PromptTest, HistoryRecordsOwnerCaptionTextTypeAndAnswer) {
  auto owner = reinterpret_cast<win::HWND>(0x1234);
  win::prompts::ScriptAnswers({win::IDYES});
  testing::internal::CaptureStderr();
  win::MessageBox(owner, "Reset?", "Remove All Wrappers", win::MB_YESNO);
  win::MessageBox(nullptr, nullptr, nullptr, win::MB_OK);
  testing::internal::GetCapturedStderr();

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

}  // namespace
