// The program's start: its command line, and the about box.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "AboutDialog.h"
#include "support/WxTestSupport.h"
#include "test_support.h"

using namespace pelremote;

namespace {

// Runs the program on the test display; its exit status and what it wrote.
int RunProgram(const std::string& arguments, std::string& output) {
  const std::string log = testsupport::WinRoot() + "/program.log";
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 DISPLAY='" +
                              std::string(std::getenv("PELORIN_TEST_DISPLAY")) + "' timeout 60 '" +
                              testsupport::BinDir() + "/PelorinRemoteControl' " + arguments + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  output = testsupport::ReadFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As a person types them: help and usage errors end at once, with their status and the
// words a person needs; usage errors name what was wrong. Only the last case opens a window.
TEST(PelorinRemoteAppTest, TheCommandLine) {
  if (!std::getenv("PELORIN_TEST_DISPLAY")) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
  std::string why;
  ASSERT_TRUE(testsupport::TakeDisplayTurn(std::getenv("PELORIN_TEST_DISPLAY"), &why)) << why;
  const struct {
    const char* arguments;
    int status;
    const char* says;
  } cases[] = {
      {"--help", 0, "HOST"},
      {"-h", 0, "--display"},
      {"'/?'", 0, "--verbose"},
      {"--no-such-option", 2, "PelorinRemoteControl: unknown option '--no-such-option'"},
      {"-x", 2, "'-x'"},
      {"10.0.0.7 10.0.0.8", 2, "'10.0.0.8'"},
      {"/x", 2, "'/x'"},
      {"''", 2, "HOST"},
      {"--display", 2, "--display"},
      {"--display=:no-such-display 10.0.0.7", 1, "PelorinRemoteControl: cannot open the display ':no-such-display'"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(RunProgram(c.arguments, output), c.status) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << "\n" << output;
  }
}

TEST(AboutDialogTest, ShowsNameVersionAndCopyright) {
  if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
  EXPECT_TRUE(std::regex_match(AboutDialog::VersionText().ToStdString(), std::regex(R"(Version 1\.4\.\d{8})")))
      << AboutDialog::VersionText();
  auto* about = new AboutDialog(nullptr, 10015, "About", wxDefaultPosition, wxSize(400, 300),
                                wxCAPTION | wxCLOSE_BOX | wxTAB_TRAVERSAL);
  auto text = [&](int id) { return dynamic_cast<wxStaticText*>(about->FindWindow(id))->GetLabel(); };
  EXPECT_EQ(text(ID_ABOUT_NAME), "Oramel Remote Control");
  EXPECT_EQ(text(ID_ABOUT_VERSION), AboutDialog::VersionText());
  EXPECT_TRUE(text(ID_ABOUT_COPYRIGHT).Contains("Oramel Research"));
  EXPECT_NE(about->FindWindow(wxID_OK), nullptr);
  // Every line lies inside the dialog with room to spare on both sides.
  about->Show();
  remotetest::PumpUntil([] { return false; }, std::chrono::milliseconds(500));
  for (const int id : {ID_ABOUT_NAME, ID_ABOUT_VERSION, ID_ABOUT_COPYRIGHT}) {
    auto* line = dynamic_cast<wxStaticText*>(about->FindWindow(id));
    const int needs = line->GetTextExtent(line->GetLabel()).GetWidth();
    EXPECT_LE(needs + 2 * 5, about->GetClientSize().GetWidth()) << line->GetLabel();
    EXPECT_LE(needs, line->GetSize().GetWidth()) << line->GetLabel();
  }
  remotetest::SaveScreenshot(about, "about_box");
  about->Destroy();
  remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, std::chrono::seconds(5));
}

}  // namespace
