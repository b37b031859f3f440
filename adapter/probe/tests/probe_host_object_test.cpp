// The probe's revision of the host object, in-process: its own answers to the plug-in,
// its traces in the probe's log, and a failed load without a box.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "CPluginWrapper.h"
#include "ConfigTestSupport.h"
#include "ProbeLog.h"
#include "test_support.h"
#include "win/prompt.h"
#include "win/testing/prompts.h"

namespace {

VstIntPtr Call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
  return CPluginWrapper::AMCallback(nullptr, opcode, index, value, ptr, 0.0f);
}

void OpenProbeLogIn(const std::string& folder) {
  const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string why;
  EXPECT_TRUE(ProbeLog::Open(opened, folder, why)) << why;
  close(opened);
}

}  // namespace

TEST(ProbeHostObject, AnswersAsTheProbe) {
  char text[65] = {};
  EXPECT_EQ(Call(audioMasterGetProductString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Sondrel");
  std::memset(text, 0, sizeof text);
  Call(audioMasterGetVendorString, 0, 0, text);
  EXPECT_STREQ(text, "Brantis");
  EXPECT_EQ(Call(audioMasterVersion), 2200);
  // No editor to resize and no listener to ask, although the capability is claimed.
  EXPECT_EQ(Call(audioMasterSizeWindow, 300, 200), 0);
  char sizeWindow[] = "sizeWindow";
  EXPECT_EQ(Call(audioMasterCanDo, 0, 0, sizeWindow), 1);
  EXPECT_EQ(Call(audioMasterPinConnected, 0, 1), 0);
}

TEST(ProbeHostObject, AFailedLoadIsTracedAndShowsNoBox) {
  std::string folder = testsupport::WinRoot();
  OpenProbeLogIn(folder);
  win::prompts::Reset();
  auto* wrapper = new CPluginWrapper;
  EXPECT_FALSE(wrapper->Load((folder + "/missing.so").c_str()));
  delete wrapper;
  ProbeLog::Close();
  EXPECT_TRUE(win::prompts::History().empty());
  std::string log = testsupport::ReadFile(folder + "/sondrel.log");
  std::size_t failed = log.find("   PluginWrapper::Loader -- the VST plug-in failed to load.\n");
  ASSERT_NE(failed, std::string::npos) << log;
  EXPECT_NE(log.find("   PluginWrapper::Loader -- loading completed OK.\n", failed), std::string::npos) << log;
  EXPECT_EQ(log.find("loading could not be completed"), std::string::npos) << log;
}

TEST(ProbeHostObject, CallsFromInsideTheEntryPointAreTraced) {
  std::string folder = testsupport::WinRoot();
  OpenProbeLogIn(folder);
  auto* wrapper = new CPluginWrapper;
  ASSERT_TRUE(wrapper->Load(configtest::VariantPath("accumulating").c_str()));
  delete wrapper;
  ProbeLog::Close();
  std::string log = testsupport::ReadFile(folder + "/sondrel.log");
  // The entry point asks for the host's version before it has an effect to speak for.
  std::size_t entry = log.find("   PluginWrapper::Loader -- about to call Win32 Main()\n");
  std::size_t version = log.find("         PluginWrapper::<<AMCallback [ 1  : (0, 0)  ].\n");
  std::size_t called = log.find("   PluginWrapper::Loader -- called Main()\n");
  ASSERT_NE(entry, std::string::npos) << log;
  ASSERT_NE(called, std::string::npos) << log;
  EXPECT_LT(entry, version) << log;
  EXPECT_LT(version, called) << log;
}
