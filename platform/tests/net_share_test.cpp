/*
 * Exercises adding, reading, checking and deleting network shares, with records kept in a table
 * under the test root. A helper record owns its texts and hands out pointers to them, and each
 * test changes that record before adding it. Connections are opened and closed through testing
 * calls, and the count is read back through the public one. Several tests expect the name or the
 * device to be free when they start, so they rely on beginning with an empty table.
 */
#include "win/net_share.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_support.h"
#include "win/error.h"
#include "win/testing/net_share.h"

using namespace win;

namespace {

// A level-2 record whose texts live as long as it does.
struct Share {
  std::wstring name = L"PELORIN_REMOTE";
  std::wstring remark = L"Shared by PelorinRemote";
  std::wstring path = L"E:\\";
  std::wstring password;
  SHARE_INFO_2 info{};

  // The pointers are taken afresh on each call because changing a string may move its text. Call
  // this after the last edit, and keep the Share alive and unchanged while the record is in use.
  SHARE_INFO_2* Info() {
    info.shi2_netname = name.data();
    info.shi2_remark = remark.data();
    info.shi2_path = path.data();
    info.shi2_passwd = password.empty() ? nullptr : password.data();
    return &info;
  }
  // These fields are set once here and left alone by Info, so a test can change them before the
  // add. The limit of 4 is what the connection test counts up to.
  Share() {
    info.shi2_type = STYPE_DISKTREE;
    info.shi2_permissions = ACCESS_READ | ACCESS_EXEC;
    info.shi2_max_uses = 4;
  }
};

NET_API_STATUS Add(Share& share, DWORD* parmErr = nullptr) {
  return NetShareAdd(nullptr, 2, reinterpret_cast<const BYTE*>(share.Info()), parmErr);
}

DWORD CurrentUses(const wchar_t* name) {
  BYTE* buffer = nullptr;
  EXPECT_EQ(NetShareGetInfo(nullptr, name, 2, &buffer), NERR_Success);
  // 0xDEAD stands in when no record came back, so a failed read can't pass for a real count such
  // as 0.
  DWORD uses = buffer ? reinterpret_cast<SHARE_INFO_2*>(buffer)->shi2_current_uses : 0xDEAD;
  NetApiBufferFree(buffer);
  return uses;
}

}  // namespace

TEST(NetShare, AddedShareReadsBackAtLevelTwoWithoutItsPassword) {
  Share share;
  share.password = L"never-kept";
  ASSERT_EQ(Add(share), NERR_Success);

  BYTE* buffer = nullptr;
  // The lookup ignores case, but the record returns the name as it was spelled when added.
  ASSERT_EQ(NetShareGetInfo(nullptr, L"pelorin_remote", 2, &buffer), NERR_Success);
  const auto* info = reinterpret_cast<SHARE_INFO_2*>(buffer);
  EXPECT_EQ(std::wstring(info->shi2_netname), L"PELORIN_REMOTE");
  EXPECT_EQ(info->shi2_type, STYPE_DISKTREE);
  EXPECT_EQ(std::wstring(info->shi2_remark), L"Shared by PelorinRemote");
  // ACCESS_READ is 1 and ACCESS_EXEC is 8, which together make 9.
  EXPECT_EQ(info->shi2_permissions, 9u);
  EXPECT_EQ(info->shi2_max_uses, 4u);
  EXPECT_EQ(info->shi2_current_uses, 0u);
  EXPECT_EQ(std::wstring(info->shi2_path), L"E:\\");
  EXPECT_EQ(info->shi2_passwd, nullptr);
  NetApiBufferFree(buffer);
  // The raw table is searched too, since a null password in the record wouldn't show whether the
  // text had been written to disk.
  EXPECT_EQ(testsupport::ReadFile(testsupport::WinRoot() + "/net/shares").find("never-kept"), std::string::npos);
}

TEST(NetShare, NamesAreUniqueIgnoringCase) {
  Share first;
  ASSERT_EQ(Add(first), NERR_Success);
  Share second;
  second.name = L"Pelorin_Remote";
  // The path differs from the first share's, so the name is the one thing that can clash.
  second.path = L"F:\\";
  EXPECT_EQ(Add(second), NERR_DuplicateShare);
  EXPECT_EQ(ErrorText(NERR_DuplicateShare), "The share name is already in use on this server.");
}

TEST(NetShare, InvalidFieldsAreRefusedWithTheirNumber) {
  struct Case {
    const char* what;
    std::function<void(Share&)> spoil;
    DWORD field;
  };
  // Each case spoils one field of a valid record, so the reported number can be matched to it. The
  // length cases use the limit plus one, the shortest text that is too long.
  const Case cases[] = {
      {"empty name", [](Share& s) { s.name.clear(); }, SHARE_NETNAME_PARMNUM},
      {"name too long", [](Share& s) { s.name.assign(NNLEN + 1, L'n'); }, SHARE_NETNAME_PARMNUM},
      {"separator in name", [](Share& s) { s.name = L"a\\b"; }, SHARE_NETNAME_PARMNUM},
      {"slash in name", [](Share& s) { s.name = L"../x"; }, SHARE_NETNAME_PARMNUM},
      {"control in name", [](Share& s) { s.name = L"a\nb"; }, SHARE_NETNAME_PARMNUM},
      {"printer type", [](Share& s) { s.info.shi2_type = 1; }, SHARE_TYPE_PARMNUM},
      {"remark too long", [](Share& s) { s.remark.assign(MAXCOMMENTSZ + 1, L'r'); }, SHARE_REMARK_PARMNUM},
      {"unknown permission", [](Share& s) { s.info.shi2_permissions = 0x80; }, SHARE_PERMISSIONS_PARMNUM},
      {"empty path", [](Share& s) { s.path.clear(); }, SHARE_PATH_PARMNUM},
      {"control in path", [](Share& s) { s.path = L"E:\\\x1b"; }, SHARE_PATH_PARMNUM},
  };
  for (const Case& c : cases) {
    Share share;
    c.spoil(share);
    DWORD field = 0;
    EXPECT_EQ(Add(share, &field), ERROR_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(field, c.field) << c.what;
  }
  DWORD type = 0;
  EXPECT_EQ(NetShareCheck(nullptr, L"E:\\", &type), NERR_DeviceNotShared);
}

TEST(NetShare, DeletedShareIsGone) {
  Share share;
  ASSERT_EQ(Add(share), NERR_Success);
  EXPECT_EQ(NetShareDel(nullptr, L"Pelorin_Remote", 0), NERR_Success);
  EXPECT_EQ(NetShareDel(nullptr, L"PELORIN_REMOTE", 0), NERR_NetNameNotFound);
  // The pointer starts out non-null so that the null afterwards proves the failed call cleared it.
  BYTE* buffer = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), NERR_NetNameNotFound);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(ErrorText(NERR_NetNameNotFound), "This shared resource does not exist.");
}

TEST(NetShare, CheckFindsTheDeviceHoweverItIsWritten) {
  Share share;
  ASSERT_EQ(Add(share), NERR_Success);
  const struct {
    const wchar_t* device;
    NET_API_STATUS status;
  } cases[] = {
      {L"E:\\", NERR_Success}, {L"E:", NERR_Success}, {L"e:\\", NERR_Success}, {L"F:\\", NERR_DeviceNotShared}};
  for (const auto& c : cases) {
    DWORD type = 0xFF;
    // Three characters are copied for the message; for "E:" the third is the terminator, so the
    // copy stays inside the text.
    EXPECT_EQ(NetShareCheck(nullptr, c.device, &type), c.status) << std::string(c.device, c.device + 3);
    if (c.status == NERR_Success) {
      EXPECT_EQ(type, STYPE_DISKTREE);
    }
  }
}

TEST(NetShare, ConnectionsCountUpToTheLimit) {
  Share share;
  ASSERT_EQ(Add(share), NERR_Success);
  for (DWORD i = 1; i <= 4; ++i) {
    ASSERT_EQ(win::testing::OpenShareConnection("pelorin_remote"), NERR_Success);
    EXPECT_EQ(CurrentUses(L"PELORIN_REMOTE"), i);
  }
  // A fifth connection goes over the limit of 4 and is refused without changing the count.
  EXPECT_EQ(win::testing::OpenShareConnection("PELORIN_REMOTE"), ERROR_NOT_ENOUGH_QUOTA);
  EXPECT_EQ(CurrentUses(L"PELORIN_REMOTE"), 4u);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(win::testing::CloseShareConnection("PELORIN_REMOTE"), NERR_Success);
  EXPECT_EQ(CurrentUses(L"PELORIN_REMOTE"), 0u);
  // With no connection open, a close is an error, so the count can't drop below zero.
  EXPECT_EQ(win::testing::CloseShareConnection("PELORIN_REMOTE"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(win::testing::OpenShareConnection("OTHER"), NERR_NetNameNotFound);
}

TEST(NetShare, OnlyLevelTwoOnThisComputer) {
  Share share;
  BYTE* buffer = nullptr;
  DWORD type = 0;
  EXPECT_EQ(NetShareAdd(nullptr, 1, reinterpret_cast<const BYTE*>(share.Info()), nullptr), ERROR_INVALID_LEVEL);
  EXPECT_EQ(NetShareAdd(L"OTHERPC", 2, reinterpret_cast<const BYTE*>(share.Info()), nullptr), ERROR_NOT_SUPPORTED);
  // No share was added, yet the error is about the level: the level is checked before the name is
  // looked up.
  EXPECT_EQ(NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 502, &buffer), ERROR_INVALID_LEVEL);
  EXPECT_EQ(NetShareDel(L"OTHERPC", L"PELORIN_REMOTE", 0), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(NetShareCheck(L"OTHERPC", L"E:", &type), ERROR_NOT_SUPPORTED);
}
