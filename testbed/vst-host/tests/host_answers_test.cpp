// What the host answers a plug-in, and the command-line program run on the gain plug-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "HostProgram.h"
#include "VstHost.h"
#include "WavFile.h"
#include "test_support.h"

namespace {

using namespace vsthost;

TEST(HostAnswers, PoseAsTheConfiguredHost) {
  HostSettings live;
  live.product = "Live";
  live.vendor = "Test Vendor";
  live.vendorVersion = 9000;
  live.sampleRate = 48000.0f;
  live.blockSize = 64;
  live.processLevel = kVstProcessLevelOffline;
  VstHost host(live);
  ASSERT_TRUE(host.load(GainPath())) << host.error();
  AEffect* e = host.effect();
  // The test plays the plug-in's part by calling the callback directly. Every question goes
  // through the loaded effect, as a plug-in's own would, and the last argument stays 0 because no
  // opcode asked here needs it.
  auto ask = [&](VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return VstHost::audioMaster(e, opcode, index, value, ptr, 0.0f);
  };
  char text[80] = {};
  // 2400 is how VST 2.4 writes its version number.
  EXPECT_EQ(ask(audioMasterVersion), 2400);
  EXPECT_EQ(ask(audioMasterGetProductString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Live");
  EXPECT_EQ(ask(audioMasterGetVendorString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Test Vendor");
  EXPECT_EQ(ask(audioMasterGetVendorVersion), 9000);
  EXPECT_EQ(ask(audioMasterGetSampleRate), 48000);
  EXPECT_EQ(ask(audioMasterGetBlockSize), 64);
  EXPECT_EQ(ask(audioMasterGetCurrentProcessLevel), kVstProcessLevelOffline);
  // As Qtractor: one size told, the frames processed answered.
  host.settings().answeredBlockSize = 16;
  // The setting is changed after the load and still shows in the next answer: 16 takes the place
  // of the block size of 64 while it is not 0.
  EXPECT_EQ(ask(audioMasterGetBlockSize), 16);
  host.settings().answeredBlockSize = 0;
  // These are arrays, not literals, because the callback takes a plain `void*`.
  char sizeWindow[] = "sizeWindow";
  char capital[] = "SizeWindow";
  EXPECT_EQ(ask(audioMasterCanDo, 0, 0, sizeWindow), 1);
  // The capital letter alone turns the answer to 0, so the names are compared with case.
  EXPECT_EQ(ask(audioMasterCanDo, 0, 0, capital), 0);
  EXPECT_EQ(ask(audioMasterSizeWindow, 300, 200), 1);
  EXPECT_EQ(ask(audioMasterCurrentId), e->uniqueID);
  // The answer is a pointer carried in an integer: non-zero stands for a time info, 0 for none.
  EXPECT_NE(ask(audioMasterGetTime), 0);
  host.time().setMode(TimeMode::Null);
  EXPECT_EQ(ask(audioMasterGetTime), 0);
  e->initialDelay = 128;  // as a plug-in sets it before telling the host
  EXPECT_EQ(ask(audioMasterIOChanged), 1);
  EXPECT_EQ(host.reportedDelays(), (std::vector<VstInt32>{128}));
  ask(audioMasterIdle);
  ask(audioMasterWantMidi, 0, 1);
  EXPECT_TRUE(host.wantsMidi());

  // A size request carries the width in `index` and the height in `value`.
  auto sizes = host.callsOf(audioMasterSizeWindow);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].index, 300);
  EXPECT_EQ(sizes[0].value, 200);
  auto canDos = host.callsOf(audioMasterCanDo);
  ASSERT_EQ(canDos.size(), 2u);
  // The refused question is recorded as well, second in order, with its text.
  EXPECT_EQ(canDos[1].text, "SizeWindow");
}

TEST(HostAnswers, AnswerUnrecordedWhileRecordingIsOff) {
  VstHost host;
  ASSERT_TRUE(host.load(GainPath())) << host.error();
  // Drops what loading the plug-in may have recorded, so that the empty list below speaks only of
  // the two questions asked here.
  host.clearCalls();
  host.setRecordingCalls(false);
  AEffect* e = host.effect();
  char sizeWindow[] = "sizeWindow";
  EXPECT_NE(VstHost::audioMaster(e, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(VstHost::audioMaster(e, audioMasterCanDo, 0, 0, sizeWindow, 0.0f), 1);
  EXPECT_TRUE(host.calls().empty());

  host.setRecordingCalls(true);
  VstHost::audioMaster(e, audioMasterCanDo, 0, 0, sizeWindow, 0.0f);
  const auto calls = host.calls();
  // Exactly one call: the same question asked while recording was off is not added afterwards.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "sizeWindow");
}

TEST(HostLoad, ReportsMissingModulesAndEntries) {
  // One host takes both failing loads, so the second error has to replace the first.
  VstHost host;
  EXPECT_FALSE(host.load(testsupport::WinRoot() + "/none.so"));
  EXPECT_THAT(host.error(), testing::HasSubstr("cannot load"));
  // The platform library is a module without any plug-in entry.
  EXPECT_FALSE(host.load(testsupport::BinDir() + "/libpelorin-platform.so.1"));
  EXPECT_THAT(host.error(), testing::HasSubstr("exports none"));
}

TEST(HostProgram, HelpAloneShowsTheUsage) {
  for (const char* help : {"--help", "-h"}) {
    int status = -1;
    const std::string out = RunHost(help, status);
    EXPECT_EQ(status, 0) << help << "\n" << out;
    EXPECT_THAT(out, testing::StartsWith("usage: pelorin-vst-host PLUGIN.so")) << help;
  }
}

TEST(HostProgram, ListsProcessesAndKeepsChunks) {
  std::string root = testsupport::WinRoot();
  // `RunHost` leaves the status alone when the pipe cannot be opened, so -1 makes such a run fail
  // the check.
  int status = -1;
  std::string listing = RunHost(GainPath() + " --list --product Live", status);
  EXPECT_EQ(status, 0) << listing;
  EXPECT_THAT(listing, testing::HasSubstr("parameter 0: \"Gain\""));
  EXPECT_THAT(listing, testing::HasSubstr("program 1: \"Half\""));

  // The piece of 128 wins over the block of 512 in what the program reports. 1000 is no multiple
  // of 128 (7 × 128 = 896), yet the file must hold exactly 1000 frames.
  std::string out =
      RunHost(GainPath() + " --signal ramp --frames 1000 --block 512 --piece 128 --rate 48000 --time nanos --out " +
                  root + "/out.wav --get-chunk " + root + "/bank.chunk",
              status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_THAT(out, testing::HasSubstr("processed 1000 frames in blocks of 128"));
  AudioData audio;
  std::string error;
  ASSERT_TRUE(WavFile::read(root + "/out.wav", audio, error)) << error;
  EXPECT_EQ(audio.sampleRate, 48000);
  EXPECT_EQ(audio.frames(), 1000u);
  // A ramp starts at -1, and the unity program passes it on unchanged.
  EXPECT_FLOAT_EQ(audio.channels[0][0], -1.0f);  // program "Unity"

  // Takes the chunk and the WAV file which the run above wrote, so the two runs cannot change
  // places.
  out = RunHost(
      GainPath() + " --set-chunk " + root + "/bank.chunk --in " + root + "/out.wav --out " + root + "/again.wav",
      status);
  EXPECT_EQ(status, 0) << out;

  out = RunHost(GainPath() + " --set-chunk " + root + "/missing.chunk", status);
  EXPECT_NE(status, 0);
  EXPECT_THAT(out, testing::HasSubstr("missing.chunk: no such file"));
}

}  // namespace
