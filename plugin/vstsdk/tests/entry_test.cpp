// The exported entry of a plug-in built on the frame, through a probe plug-in module.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include "test_support.h"
#include "vst/vst24.h"
#include "win/module.h"

namespace {

// The host's product string per thread selects how the probe's construction goes.
thread_local const char* t_product = "ok";
thread_local VstIntPtr t_version = kVstVersion;
std::promise<void> g_failingThreadInside;
std::promise<void> g_otherThreadDone;

VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return t_version;
    case audioMasterGetProductString:
      std::strcpy(static_cast<char*>(ptr), t_product);
      return 1;
    case audioMasterIdle:
      g_failingThreadInside.set_value();
      g_otherThreadDone.get_future().wait_for(std::chrono::seconds(20));
      return 0;
    default:
      return 0;
  }
}

struct EntryProbe : testing::Test {
  void SetUp() override {
    module = win::LoadLibrary((testsupport::BinDir() + "/vst_entry_probe.so").c_str());
    ASSERT_NE(module, nullptr) << win::LastModuleErrorText();
    mainEntry = reinterpret_cast<PluginEntryProc>(win::GetProcAddress(module, "main"));
    pluginMain = reinterpret_cast<PluginEntryProc>(win::GetProcAddress(module, "VSTPluginMain"));
    ASSERT_NE(mainEntry, nullptr);
    ASSERT_NE(pluginMain, nullptr);
  }
  void TearDown() override {
    if (module) win::FreeLibrary(module);
  }
  static void Close(AEffect* e) { e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); }

  win::HMODULE module = nullptr;
  PluginEntryProc mainEntry = nullptr;
  PluginEntryProc pluginMain = nullptr;
};

TEST_F(EntryProbe, BothEntriesCreateAnEffect) {
  for (PluginEntryProc entry : {mainEntry, pluginMain}) {
    AEffect* e = entry(&Host);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    Close(e);
  }
}

TEST_F(EntryProbe, FailuresGiveNull) {
  EXPECT_EQ(mainEntry(nullptr), nullptr) << "no callback";
  t_version = 0;
  EXPECT_EQ(mainEntry(&Host), nullptr) << "a host answering version 0 is too old";
  t_version = kVstVersion;
  for (const char* product : {"null", "throw", "fail"}) {
    t_product = product;
    EXPECT_EQ(mainEntry(&Host), nullptr) << product;
  }
  t_product = "ok";
  AEffect* e = mainEntry(&Host);
  ASSERT_NE(e, nullptr) << "a reported failure does not outlive its construction";
  Close(e);
}

TEST_F(EntryProbe, AFailureOnOneThreadDoesNotFailAnother) {
  // A promise is kept once; an earlier run of this case in the process used these.
  g_failingThreadInside = std::promise<void>();
  g_otherThreadDone = std::promise<void>();
  auto failing = std::async(std::launch::async, [&] {
    t_product = "fail-wait";
    return mainEntry(&Host);  // reports its failure, then waits in audioMasterIdle
  });
  // The failing construction has reported when it reaches the host's idle call.
  ASSERT_EQ(g_failingThreadInside.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  AEffect* e = mainEntry(&Host);
  g_otherThreadDone.set_value();
  ASSERT_EQ(failing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(failing.get(), nullptr);
  ASSERT_NE(e, nullptr);
  Close(e);
}

}  // namespace
