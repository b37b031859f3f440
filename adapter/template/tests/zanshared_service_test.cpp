// The template side finds libZanShared.so beside itself and keeps the one object.
#include <gtest/gtest.h>

#include "ZanSharedService.h"

namespace {

TEST(ZanSharedService, LoadsOnceFromBesideTheModuleAndKeepsTheObject) {
  ZanShared::IZanSharedDLL* service = GetZanSharedService();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(GetZanSharedService(), service);
  std::int32_t size = -1;
  service->GetBufferSize(&size);
  EXPECT_EQ(size, 0);
  service->NotifyBufferChange(0, 256);
  GetZanSharedService()->GetBufferSize(&size);
  EXPECT_EQ(size, 256);
}

}  // namespace
