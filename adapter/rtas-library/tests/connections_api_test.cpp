// The connections API without an engine: every operation answers 0 and writes nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "SPIFicConnectionsAPI.h"
#include "win/module.h"

TEST(ConnectionsAPI, WithoutTheEngineEveryOperationAnswersZero) {
  // The answers below hold only while the engine module is not loaded in this process, so the test
  // stops here otherwise.
  ASSERT_EQ(win::GetModuleHandle("DAE.dll"), nullptr);
  SFicConnectionsAPI* api = GetConnectionsAPI();
  ASSERT_NE(api, nullptr);
  // Repeated calls hand out the same table.
  EXPECT_EQ(GetConnectionsAPI(), api);
  EXPECT_EQ(api->ReactivateTalker(1, 2), 0);
  EXPECT_EQ(api->DeactivateTalker(1, 2), 0);
  EXPECT_EQ(api->ReactivateListener(1, 2), 0);
  EXPECT_EQ(api->DeactivateListener(1, 2), 0);
  std::int32_t answer = 55;
  EXPECT_EQ(api->Gestalt(FourCC("vqta"), &answer), 0);
  EXPECT_EQ(answer, 55);
  EXPECT_EQ(api->PrepareForConnections(1), 0);
  EXPECT_EQ(api->PrepareForConnectionsStatus(), 0);
  SFicPlugInSpec spec;
  // The pattern shows that the record is left alone although the call answers 0.
  std::memset(&spec, 0x11, sizeof spec);
  EXPECT_EQ(api->CreatePlugInSpec(&spec), 0);
  EXPECT_EQ(spec.engine[0], 0x11);
  // A null record is refused even without the engine.
  EXPECT_EQ(api->CreatePlugInSpec(nullptr), -9013);
}
