// An installation from the store as the Forvane dialog runs it, on the test display:
// fixers fetched from the store's server with their progress dialog, everything copied
// to the unit's share, the installer started and the unit's editor opened through the
// main window.
#include "win/testing/prompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "DownloadFolder.h"
#include "DownloadedFiles.h"
#include "MainFrame.h"
#include "http/HttpServer.h"
#include "support/InstallerFixture.h"
#include "support/RecordingLaunchers.h"
#include "support/WxTestSupport.h"
#include "test_support.h"

using namespace pelremote;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

simhttp::Response Fixer(const std::string& body) {
  simhttp::Response response;
  response.body = body;
  return response;
}

class ForvaneInstallTest : public remotetest::InstallerTest {
 protected:
  bool StartToolkit() override { return remotetest::StartGuiToolkit(); }
  void SetUp() override {
    InstallerTest::SetUp();
    if (IsSkipped()) return;
    frame_ = new MainFrame(nullptr, ID_FRAME, "Oramel Remote Control");
    frame_->SetLaunchers(std::make_unique<remotetest::RecordingViewer>(&opened_),
                         std::make_unique<remotetest::NoDrive>());
    dialog_ = new wxDialog(frame_, 10000, "Oramel Remote Control - Forvane");
    owner_->window = dialog_;
    ASSERT_TRUE(server_.Started());
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5s);
    InstallerTest::TearDown();
  }
  simhttp::HttpServer server_{"127.0.0.1"};
  MainFrame* frame_ = nullptr;
  wxDialog* dialog_ = nullptr;
  std::vector<std::string> opened_;
};

TEST_F(ForvaneInstallTest, AnInstallFromTheStoreCopiesItsFixersAndStartsTheInstaller) {
  StartUnit();
  simhttp::Response fixer;
  fixer.headers = {{"Content-Type", "application/zip"}, {"Content-Disposition", "attachment; filename=\"fix1.zip\""}};
  fixer.body = std::string(1500, 'f');
  server_.Serve("/fix", fixer);
  // The second fixer was downloaded before in this run: answered No, it is still copied.
  const std::string earlier = DownloadFolder::Path().utf8_string() + "/fix2.zip";
  ASSERT_TRUE(testsupport::WriteFile(earlier, "old fixer"));
  DownloadedFiles::Add(wxString::FromUTF8(earlier));
  boxes_ = {{"The fixer file for this plugin 'fix2.zip' has already been downloaded", wxID_NO}};
  chosenFile_ = wxString::FromUTF8(PcFile("setup.exe", "installer"));
  owner_->storeHost = wxString::FromUTF8(server_.Address() + ":" + std::to_string(server_.Port()));

  const std::string document =
      "<install-data><product>Verb</product><install><installer-file-name>setup.exe</installer-file-name>"
      "<fixer-file-url>" +
      server_.Url("/fix?id=12&amp;file=fix1.zip") +
      "</fixer-file-url>"
      "<fixer-file-url>" +
      server_.Url("/fix?id=13&amp;file=fix2.zip") +
      "</fixer-file-url>"
      "</install></install-data>";
  installer_.RunInstallData(wxString::FromUTF8(PcFile("ihlp31.xml", document)));

  EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/fix1.zip")), fixer.body);
  EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/fix2.zip")), "old fixer");
  EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/ihlp31.xml")), document);
  EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/setup.exe")), "installer");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].query, "id=12&file=fix1.zip");
  ASSERT_EQ(Control().Runs().size(), 1u);
  EXPECT_EQ(Control().Runs()[0].words,
            (std::vector<std::string>{"forvane.sh", "--data=c:\\My Documents\\di\\ihlp31.xml",
                                      "c:\\My Documents\\di\\setup.exe"}));
  EXPECT_EQ(owner_->statuses,
            (std::vector<wxString>{"Setting up installation...",
                                   "Downloading extra installer information from " + owner_->storeHost + "...",
                                   "Copying installer to Pelorin...", "Copying installer to Pelorin...",
                                   "Starting installer on Pelorin...", "Installer started"}));
  // The unit's editor opens through the main window, so the user can follow the installation.
  EXPECT_EQ(opened_, std::vector<std::string>{config_.address});
  EXPECT_TRUE(log_.texts.empty());
}

// A fixer is saved under a name its server chooses. In the shared temporary folder another
// user may have put something at that name first (here a link to a private file): it is
// never copied to the unit, whatever the person answers, and a Yes never replaces it.
// The question still comes for a file this run downloaded itself.
TEST_F(ForvaneInstallTest, OnlyAFixerThisRunDownloadedReachesTheUnit) {
  StartUnit();
  const std::string shared = wxFileName::GetTempDir().utf8_string();
  const std::string secret = testsupport::WinRoot() + "/private/secret.txt";
  const std::string url = server_.Url("/fix?id=12&file=fix.zip");
  const struct {
    const char* name;
    bool planted;          // a link at the name in the shared folder
    bool downloadedFirst;  // this run fetched the fixer once already
    int answer;            // to "already downloaded, download again?", when it comes
    const char* copied;    // what the unit receives
  } cases[] = {
      {"planted link, answered No", true, false, wxID_NO, "new fixer"},
      {"planted link, answered Yes", true, false, wxID_YES, "new fixer"},
      {"this run's download, answered No", false, true, wxID_NO, "old fixer"},
      {"this run's download, answered Yes", false, true, wxID_YES, "new fixer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(fs::path(secret).parent_path());
    ASSERT_TRUE(testsupport::WriteFile(secret, "secret"));
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    if (c.planted) fs::create_symlink(secret, shared + "/fix.zip");
    if (c.downloadedFirst) {
      server_.Serve("/fix", Fixer("old fixer"));
      ASSERT_TRUE(installer_.DownloadFixer(wxString::FromUTF8(url), "", nullptr, false));
    }
    server_.Serve("/fix", Fixer("new fixer"));
    asked_.clear();
    boxes_ = {{"The fixer file for this plugin 'fix.zip' has already been downloaded", c.answer}};
    EXPECT_TRUE(installer_.DownloadFixer(wxString::FromUTF8(url), "", nullptr, false));
    // The question belongs to this run's own downloads only.
    EXPECT_EQ(boxes_.empty(), c.downloadedFirst);
    boxes_.clear();
    EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/fix.zip")), c.copied);
    EXPECT_EQ(testsupport::ReadFile(secret), "secret");
    if (c.planted) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared + "/fix.zip")));
      EXPECT_EQ(fs::read_symlink(shared + "/fix.zip"), fs::path(secret));
    }
    EXPECT_TRUE(log_.texts.empty());
    fs::remove(shared + "/fix.zip");
    fs::remove(OnShare("My Documents/di/fix.zip"));
    DownloadFolder::Remove();
  }
}

}  // namespace
