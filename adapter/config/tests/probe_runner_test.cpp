// The probe runner against a stand-in probe staged as "Sondrel".
#include "ProbeRunner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "CVstPluginInfo.h"
#include "ConfigTestSupport.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "test_support.h"
#include "win/prompt.h"
#include "win/testing/prompts.h"

namespace {

class ProbeRunner : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = configtest::StageProgramFolder({"fake_probe"});
    std::filesystem::rename(folder_ + "/fake_probe", folder_ + "/Sondrel");
    OverrideProgramFolder(folder_);
    argsFile_ = testsupport::WinRoot() + "/probe-args.txt";
    setenv("FAKE_PROBE_ARGS", argsFile_.c_str(), 1);
    win::prompts::Reset();
  }
  // The environment belongs to the whole process, so a variable left set would steer the probe of
  // the next test as well.
  void TearDown() override {
    OverrideProgramFolder("");
    for (const char* name : {"FAKE_PROBE_ARGS", "FAKE_PROBE_EXIT", "FAKE_PROBE_SLEEP_MS", "FAKE_PROBE_UID"})
      unsetenv(name);
  }
  std::string folder_;
  std::string argsFile_;
};

TEST_F(ProbeRunner, ReturnsTheProbesOwnExitCodeAndPassesNoStreamOnlyForOnePlugIn) {
  setenv("FAKE_PROBE_EXIT", "16", 1);
  EXPECT_EQ(RunProbe("/plugins/a.so", kScanProbeTimeoutMs, false), 16);
  EXPECT_EQ(testsupport::ReadFile(argsFile_), "");
  std::string path;
  ReadSettingString(kDatabaseKey, "__Temp_Plugin__.pathOnDisk", &path);
  EXPECT_EQ(path, "/plugins/a.so");

  setenv("FAKE_PROBE_EXIT", "0", 1);
  EXPECT_EQ(RunProbe("/plugins/a.so", kScanProbeTimeoutMs, true), 0);
  EXPECT_EQ(testsupport::ReadFile(argsFile_), "-nostream\n");
  EXPECT_TRUE(win::prompts::History().empty());
}

TEST_F(ProbeRunner, AHungProbeIsKilledAfterItsTimeOut) {
  setenv("FAKE_PROBE_SLEEP_MS", "60000", 1);
  for (int timeout : {200, 10}) {  // 10 ms: no poll at all, killed at once
    EXPECT_EQ(RunProbe("/plugins/hang.so", timeout, false), kProbeKilledExitCode) << timeout;
  }
  EXPECT_TRUE(win::prompts::History().empty());
}

TEST_F(ProbeRunner, ClearsTheExchangeRecordBeforeEachProbe) {
  // A valid finding from a previous probe...
  setenv("FAKE_PROBE_UID", "1234", 1);
  RunProbe("/plugins/good.so", kScanProbeTimeoutMs, false);
  CVstPluginInfo first;
  first.Load(true);
  EXPECT_EQ(first.isValidPlugin, 1);
  EXPECT_EQ(first.uniqueIdentifier, 1234);
  // ...is not left for a probe that never starts.
  std::filesystem::remove(folder_ + "/Sondrel");
  // With the program removed the start itself fails, which gives -1 and a prompt, whereas a killed
  // probe shows none.
  EXPECT_EQ(RunProbe("/plugins/next.so", kScanProbeTimeoutMs, false), -1);
  CVstPluginInfo second;
  second.Load(true);
  EXPECT_EQ(second.isValidPlugin, 0);
  EXPECT_EQ(second.uniqueIdentifier, 0);
  // The new path is there although nothing ran: it is written whether or not the probe can be
  // started, and only the old findings are gone.
  EXPECT_EQ(second.pathOnDisk, "/plugins/next.so");
  auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Alert");
  EXPECT_EQ(shown[0].text,
            "Couldn't run the VST probe helper application. Please re-install Rendaro or contact Tech Support.");
}

}  // namespace
