// The platform's message boxes asked as the program's own message dialogs.
#include "win/prompt.h"
#include "win/testing/prompts.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <thread>
#include <vector>

#include "PlatformPrompts.h"
#include "Prompts.h"
#include "support/WxTestSupport.h"

using namespace pelremote;

namespace {

// Drives win::MessageBox while InstallPlatformPrompts is in force, and compares the request that
// reaches Prompts::Current().message with the button id that comes back to the caller. Each test
// puts its own lambda in that handler, so the answer is chosen by the test and no window has to
// open. The handlers are state shared with other tests, so the fixture saves them before a test
// and puts them back after it.
class PlatformPromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    saved_ = Prompts::Current();
    win::prompts::Reset();
    InstallPlatformPrompts();
  }
  void TearDown() override {
    RemovePlatformPrompts();
    win::prompts::Reset();
    // The tests' lambdas capture locals by reference; left in place, they would point at variables
    // that are gone.
    Prompts::Current() = saved_;
  }
  Prompts saved_;
};

TEST_F(PlatformPromptsTest, EveryBoxTypeBecomesADialogWhoseAnswerIsTheBoxes) {
  struct Case {
    win::UINT type;
    int chosen;  // in the dialog
    long style;
    const char* yes;
    const char* no;
    const char* ok;
    int answer;
  };
  // Three-button boxes are spread over Yes, No and Cancel. For MB_ABORTRETRYIGNORE, Retry is Yes,
  // Ignore is No and Abort is Cancel, so wxID_NO has to come back as IDIGNORE. The default follows
  // the box's button order: MB_DEFBUTTON3 of MB_CANCELTRYCONTINUE is Continue, hence wxNO_DEFAULT.
  const Case cases[] = {
      {win::MB_OK | win::MB_ICONERROR, wxID_OK, wxOK | wxICON_ERROR, "", "", "", win::IDOK},
      {win::MB_OKCANCEL | win::MB_DEFBUTTON2, wxID_CANCEL, wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_NONE, "", "", "",
       win::IDCANCEL},
      {win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2, wxID_YES, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
       "", "", "", win::IDYES},
      // Closed without a choice the box has: its safe answer.
      {win::MB_YESNO, wxID_CANCEL, wxYES_NO | wxICON_NONE, "", "", "", win::IDNO},
      {win::MB_YESNOCANCEL | win::MB_ICONWARNING, wxID_NO, wxYES_NO | wxCANCEL | wxICON_WARNING, "", "", "", win::IDNO},
      {win::MB_RETRYCANCEL | win::MB_ICONINFORMATION, wxID_OK, wxOK | wxCANCEL | wxICON_INFORMATION, "", "", "Retry",
       win::IDRETRY},
      {win::MB_ABORTRETRYIGNORE, wxID_NO, wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_NONE, "Retry", "Ignore", "",
       win::IDIGNORE},
      {win::MB_ABORTRETRYIGNORE, wxID_CANCEL, wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_NONE, "Retry", "Ignore",
       "", win::IDABORT},
      {win::MB_CANCELTRYCONTINUE | win::MB_DEFBUTTON3, wxID_YES, wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_NONE,
       "Try Again", "Continue", "", win::IDTRYAGAIN},
  };
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    std::vector<MessageRequest> asked;
    Prompts::Current().message = [&](const MessageRequest& request) {
      asked.push_back(request);
      return c.chosen;
    };
    EXPECT_EQ(win::MessageBox(nullptr, "Go on?", "Question", c.type), c.answer) << c.type;
    // Stops here unless exactly one dialog was asked, as the checks below read asked[0].
    ASSERT_EQ(asked.size(), 1u) << c.type;
    EXPECT_EQ(asked[0].parent, nullptr);
    EXPECT_EQ(asked[0].text, "Go on?");
    EXPECT_EQ(asked[0].caption, "Question");
    EXPECT_EQ(asked[0].style, c.style) << c.type;
    EXPECT_EQ(asked[0].yes, c.yes) << c.type;
    EXPECT_EQ(asked[0].no, c.no) << c.type;
    EXPECT_EQ(asked[0].ok, c.ok) << c.type;
  }
  ::testing::internal::GetCapturedStderr();
}

TEST_F(PlatformPromptsTest, ABoxOffTheGuiThreadIsLeftToThePlatform) {
  int dialogs = 0;
  Prompts::Current().message = [&](const MessageRequest&) {
    ++dialogs;
    return wxID_YES;
  };
  int answer = 0;
  ::testing::internal::CaptureStderr();
  // Joined at once, so answer is written before it is read. The handler would have led to IDYES;
  // IDNO together with a count of zero shows that it was passed by.
  std::thread([&] { answer = win::MessageBox(nullptr, "Go on?", "Question", win::MB_YESNO); }).join();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, win::IDNO);
  EXPECT_EQ(dialogs, 0);
}

}  // namespace
