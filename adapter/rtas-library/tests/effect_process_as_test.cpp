// The offline (AudioSuite) effect process: initialisation hook, the host's step routines
// with the bypassed flag, the range copy from the first input, custom text, and the
// connections it shares with the real-time process.
#include <gtest/gtest.h>

#include <string>

#include "support/TestRtasEffect.h"

namespace {

using SuiteFixture = EffectTypeFixture<CEffectTypeAS, TestSuiteProcess>;

TEST(SuiteEffectProcess, InitialisationEndsWithItsHook) {
  // The third fixture argument asks for a side input. The RTAS tests show its effect, where true
  // gives side input index 3 and false gives index 0.
  SuiteFixture fixture(1, 1, false);
  TestSuiteProcess* process = fixture.New();
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(process->initialized);
  EXPECT_EQ(process->GetTypeKind(), 1);
  // An offline type makes no adaptor.
  EXPECT_EQ(process->GetAdaptorPlugIn(), nullptr);
}

TEST(SuiteEffectProcess, AnRtasTypeGivesItAnAdaptorWithTheDefaultRender) {
  // This pairs an RTAS type with the offline process. The kind and the adaptor come from the type,
  // while the routine the worker runs comes from the process, so the default render is expected
  // here and not the real-time callback.
  EffectTypeFixture<CEffectTypeRTAS, TestSuiteProcess> fixture(0, 0, false);
  TestSuiteProcess* process = fixture.New();
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->GetTypeKind(), 3);
  CAdaptorPlugIn* adaptor = process->GetAdaptorPlugIn();
  ASSERT_NE(adaptor, nullptr);
  EXPECT_EQ(adaptor->GetWorker().GetRoutine(), &CAdaptorPlugIn::DefaultRender);
  S_RTASP_CustomDataAdmin& record = adaptor->GetCustomData();
  EXPECT_EQ(record.GetPointer(record.ProcessOffset()), static_cast<CProcess*>(process));
  EXPECT_EQ(record.GetPointer(record.InputsOffset()), process->GetInputConnections());
  // The adaptor outlives uninitialisation; the process's destruction (the fixture's) takes
  // it, which the leak check sees.
  EXPECT_EQ(process->Uninitialize(), 0);
  EXPECT_EQ(process->GetAdaptorPlugIn(), adaptor);
}

// Progress is a running total that the steps add to. It starts at 5, and the first render step
// adds 100 to make 105. With the flag on, the auxiliary and render steps together add 107 to reach
// 212.
TEST(SuiteEffectProcess, StepsAccumulateProgressAndSeeTheBypass) {
  SuiteFixture fixture(1, 1, false);
  TestSuiteProcess* process = fixture.New();
  std::int32_t progress = 5;
  EXPECT_EQ(process->Routine105(&progress), 0);
  EXPECT_EQ(progress, 105);
  // The default auxiliary step does nothing.
  EXPECT_EQ(process->Routine104(&progress), 0);
  EXPECT_EQ(progress, 105);
  process->withAuxiliary = true;
  // The bypass is switched between steps, so the recorded lists show the flag as it stood when
  // each step ran.
  ASSERT_EQ(process->SetBypassed(0, 1), 0);
  EXPECT_TRUE(process->IsBypassed());
  EXPECT_EQ(process->DoAuxiliaryStep(&progress), 0);
  EXPECT_EQ(process->DoRenderStep(&progress), 0);
  EXPECT_EQ(progress, 212);
  ASSERT_EQ(process->SetBypassed(0, 0), 0);
  // A null progress pointer is accepted, and the step still runs and is recorded.
  EXPECT_EQ(process->DoRenderStep(nullptr), 0);
  EXPECT_EQ(process->renderSteps, (std::vector<bool>{false, true, false}));
  // There is one entry only: the earlier Routine104 call came before withAuxiliary was set and
  // recorded nothing.
  EXPECT_EQ(process->auxiliarySteps, (std::vector<bool>{true}));
}

TEST(SuiteEffectProcess, RangeCopyGoesFromTheFirstInputToConnectedOutputs) {
  SuiteFixture fixture(1, 1, false);  // stereo: two outputs
  TestSuiteProcess* process = fixture.New();
  // The connections are passed as plain integers holding the addresses of these records, so the
  // records must stay alive until the last copy has run.
  SConnectionRecord input{nullptr, 0, 100, 200};
  SConnectionRecord first{nullptr, 0, 1, 2};
  SConnectionRecord third{nullptr, 0, 3, 4};
  ASSERT_EQ(process->ConnectOutput(1, reinterpret_cast<std::intptr_t>(&first)), 0);
  // Output 3 is a valid place in the connection table but lies beyond the two stereo outputs, so
  // it can show where the copy stops.
  ASSERT_EQ(process->ConnectOutput(3, reinterpret_cast<std::intptr_t>(&third)), 0);
  // Without a first input nothing changes.
  EXPECT_EQ(process->Routine101(), 0);
  EXPECT_EQ(first.settingA, 1);
  ASSERT_EQ(process->ConnectInput(1, reinterpret_cast<std::intptr_t>(&input)), 0);
  EXPECT_EQ(process->CopyInputRange(), 0);
  EXPECT_EQ(first.settingA, 100);
  EXPECT_EQ(first.settingB, 200);
  // Only the first N outputs, N the output channel count.
  EXPECT_EQ(third.settingA, 3);
  EXPECT_EQ(third.settingB, 4);
}

TEST(SuiteEffectProcess, CustomTextAnswersNotSupportedUntilSupplied) {
  SuiteFixture fixture(1, 1, false);
  TestSuiteProcess* process = fixture.New();
  // Host text is a length byte followed by the characters. The buffer starts out holding "ok" so
  // that an untouched buffer can be told from an emptied one.
  std::uint8_t text[256] = {2, 'o', 'k'};
  // An unanswered key 5 gives an error here, while the real-time process answers 0 in the same
  // situation. Both leave the text alone.
  EXPECT_EQ(process->GetCustomString(5, text), -7000);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "ok");
  process->customText = "Offline";
  EXPECT_EQ(process->GetCustomString(5, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Offline");
  // Key 9 is answered from the added strings, so supplying customText for key 5 does not hide
  // them.
  process->AddCustomString(9, "nine");
  EXPECT_EQ(process->GetCustomString(9, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "nine");
}

TEST(SuiteEffectProcess, ConnectionsAndPortsAreTheRealTimeProcesss) {
  SuiteFixture fixture(1, 1, true);
  TestSuiteProcess* process = fixture.New();
  ASSERT_EQ(process->ConnectInput(1, 0x10), 0);
  EXPECT_EQ(process->ConnectInput(1, 0x11), -7100);
  EXPECT_EQ(process->ConnectOutput(49, 0x12), -7106);
  EXPECT_EQ(process->DisconnectOutput(2), -7107);
  // With two main inputs, the side input is connection 3. Connecting that index also raises the
  // side input flag.
  ASSERT_EQ(process->ConnectInput(3, 0x13), 0);
  EXPECT_TRUE(process->IsSideInputConnected());
  // Connecting counts places from 1 and reading counts from 0, so input 3 is read back at 2. Place
  // 48 is past the end and reads as 0.
  EXPECT_EQ(process->GetInputConnection(2), 0x13);
  EXPECT_EQ(process->GetInputConnection(48), 0);
  // Output 5 now belongs to an aux stem, so the second connect replaces the first instead of being
  // refused as taken.
  process->AddStem(5);
  ASSERT_EQ(process->ConnectOutput(5, 0x14), 0);
  EXPECT_EQ(process->ConnectOutput(5, 0x15), 0);
  SPortRecord port{};
  EXPECT_EQ(process->GetInputPortInfo(0, 0, &port), 0);
  // The record filled in by the input query is passed on unchanged, and the output query accepts
  // exactly those values. Changing c alone is then enough for a refusal.
  EXPECT_EQ(process->GetOutputPortInfo(0, 0, &port), 0);
  port.c = 3;
  EXPECT_EQ(process->GetOutputPortInfo(0, 0, &port), -7104);
  std::int16_t delay = 1;
  EXPECT_EQ(process->GetDelaySamples(&delay), 0);
  EXPECT_EQ(delay, 0);
}

}  // namespace
