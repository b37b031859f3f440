/*
 * Swaps the process-wide prompts and log target for scripted ones around each test. SetUp installs
 * them and builds the owner on the installer; a test then queues answers in boxes_ and calls
 * StartUnit, which brings up the simulated unit and hands the owner to the installer. TearDown
 * drops owner and unit first, then puts the saved globals back.
 */
#include "win/hosted_window.h"
#include "win/testing/reset.h"
#include "win/unc.h"

#include "support/InstallerFixture.h"

#include <filesystem>

#include "DownloadFolder.h"
#include "PelorinXMLRPC.h"
#include "support/WxTestSupport.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace remotetest {

namespace fs = std::filesystem;

// cycle is declared last, so the timerTarget and statuses it is given exist before it and outlive
// it.
RecordingOwner::RecordingOwner(pelremote::PluginInstaller& installer)
    : handle(win::CreateHostedWindow(&toolkitWindow)),
      cycle(&timerTarget, installer, [this](const wxString& text) { statuses.push_back(text); }) {}

RecordingOwner::~RecordingOwner() {
  cycle.StopDiscTimer();
  if (handle) win::DestroyWindow(handle);
}

bool InstallerTest::StartToolkit() {
  StartConsoleToolkit();
  return true;
}

void InstallerTest::SetUp() {
  if (!StartToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
  ready_ = true;
  pelremote::PelorinXMLRPC::Timeouts() = {};
  saved_ = pelremote::Prompts::Current();
  auto& prompts = pelremote::Prompts::Current();
  prompts.message = [this](const pelremote::MessageRequest& request) {
    asked_.push_back(request);
    if (boxes_.empty()) {
      ADD_FAILURE() << "unexpected box: " << request.text;
      return static_cast<int>(wxID_CANCEL);
    }
    // Taken off the queue before the callback runs, so a box raised from inside `before` gets the
    // next answer.
    BoxAnswer answer = boxes_.front();
    boxes_.pop_front();
    EXPECT_TRUE(request.text.Contains(wxString::FromUTF8(answer.contains))) << request.text;
    if (answer.before) answer.before();
    return answer.answer;
  };
  prompts.chooseFile = [this](wxWindow*, const wxString& title, const wxString&, const wxString&,
                              const wxString& extension, const wxString& filter) {
    chooserTitles_.push_back(title);
    chooserExtensions_.push_back(extension);
    chooserFilters_.push_back(filter);
    return chosenFile_;
  };
  previous_ = wxLog::SetActiveTarget(&log_);
  config_.address = simunit::AllocateUnitAddress();
  ASSERT_FALSE(config_.address.empty());
  owner_ = std::make_unique<RecordingOwner>(installer_);
}

void InstallerTest::TearDown() {
  // gtest calls TearDown even after a skip in SetUp; saved_ and previous_ were not filled then and
  // must not be put back.
  if (!ready_) return;
  owner_.reset();
  unit_.reset();
  wxLog::SetActiveTarget(previous_);
  pelremote::Prompts::Current() = saved_;
  EXPECT_TRUE(boxes_.empty()) << "boxes that never came: " << boxes_.size();
  pelremote::DownloadFolder::Remove();
  win::testing::ResetAll();
}

void InstallerTest::StartUnit(const std::string& version) {
  config_.control.version = version;
  unit_ = std::make_unique<simunit::SimUnit>(config_);
  std::string why;
  // A failed ASSERT leaves only StartUnit; the calling test carries on.
  ASSERT_TRUE(unit_->Start(&why)) << why;
  share_ = testsupport::WinRoot() + "/unit-share";
  fs::create_directories(share_ + "/My Documents/di");
  ASSERT_TRUE(win::RegisterUncShare(config_.address, "Studio HD", share_));
  pelremote::PelorinDescription unit(1, "Studio", wxString::FromUTF8(config_.address));
  unit.SetInfo(wxString::FromUTF8(version), "Pelorin");
  installer_.SetOwner(owner_.get(), unit);
  // Drops the lines recorded during setup, so a test sees only what follows.
  owner_->statuses.clear();
}

std::string InstallerTest::PcFile(const std::string& name, const std::string& bytes) {
  const std::string path = testsupport::WinRoot() + "/pc/" + name;
  // The name may hold folders: "a/b.bin" makes pc/a first.
  fs::create_directories(fs::path(path).parent_path());
  EXPECT_TRUE(testsupport::WriteFile(path, bytes));
  return path;
}

}  // namespace remotetest
