/*
 * Checks how the COM layer compares GUIDs and tells success from failure in result codes. Both
 * tests walk a table, and a mismatch prints the row's changed field or its code.
 */
#include "win/com.h"

#include <gtest/gtest.h>

using namespace win;

TEST(Com, GuidsAreEqualOnlyInEveryField) {
  const GUID base{0x297F5760, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
  // Each row changes base by one in a single place, so a comparison that skipped a field or
  // stopped before the eighth byte would take that row for equal.
  struct Case {
    const char* change;
    GUID other;
  } const cases[] = {
      {"Data1", {0x297F5761, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}}},
      {"Data2", {0x297F5760, 0x2367, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}}},
      {"Data3", {0x297F5760, 0x2366, 0x11D3, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}}},
      {"first byte", {0x297F5760, 0x2366, 0x11D2, {0x80, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}}},
      {"last byte", {0x297F5760, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x17}}},
  };
  EXPECT_TRUE(base == base);
  for (const Case& c : cases) EXPECT_FALSE(base == c.other) << c.change;
  EXPECT_FALSE(base == IID_IUnknown);
}

TEST(Com, ResultCodesSucceedOrFailBySign) {
  // S_FALSE is 1 and still a success: only negative codes fail, so comparing with S_OK would
  // misjudge it.
  struct Case {
    HRESULT hr;
    bool succeeded;
  } const cases[] = {{S_OK, true},    {S_FALSE, true},       {E_NOINTERFACE, false}, {E_POINTER, false},
                     {E_FAIL, false}, {E_INVALIDARG, false}, {E_OUTOFMEMORY, false}, {E_NOTIMPL, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(SUCCEEDED(c.hr), c.succeeded) << std::hex << c.hr;
    EXPECT_EQ(FAILED(c.hr), !c.succeeded) << std::hex << c.hr;
  }
}
