#pragma once
// Older plug-in model objects against the testbed's structure service: the library gets the
// host callback as routine 14 would hand it over, and binds the service afresh per test.
#include <gtest/gtest.h>

#include "CProcessGroupInterface.h"
#include "StructureService.h"
#include "testing/HostStructureServiceTesting.h"

class ModelHostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    service.Reset();
    ResetHostStructureServiceBinding();
    callbackHolder.SetComponentCallback(rtashost::StructureService::Callback());
  }
  void TearDown() override {
    callbackHolder.SetComponentCallback(nullptr);
    ResetHostStructureServiceBinding();
  }

  // Only the library-wide component callback of a group is used here.
  class CallbackHolder : public CProcessGroupInterface {
   public:
    std::int32_t GetTypeIDs(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override { return 0; }
  };

  rtashost::StructureService& service = rtashost::StructureService::Instance();
  CallbackHolder callbackHolder;
};
