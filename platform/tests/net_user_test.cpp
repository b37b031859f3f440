/*
 * Exercises the account calls from creation to deletion, together with the credential check that
 * reads the same stored accounts. An account is added as an ordinary user, then usually read,
 * changed to a guest and written back, because the check accepts guests and refuses ordinary
 * users. Some tests open the account table itself to examine the hashes and the file mode. Several
 * of them count accounts or reuse one name, so they rely on starting with an empty table.
 */
#include "win/net_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "win/error.h"
#include "win/testing/net_user.h"
#include "win/testing/reset.h"

using namespace win;

namespace {

// A level-1 record as the temporary account is made, its texts living as long as it does.
struct Account {
  std::wstring name = L"Pelorin07";
  std::wstring password = L"aB3dE5gH";
  std::wstring comment;
  USER_INFO_1 info{};

  // The pointers are refreshed on each call because editing a string may move its text, so call
  // this after the last edit. An empty comment is passed as null.
  USER_INFO_1* Info() {
    info.usri1_name = name.data();
    info.usri1_password = password.data();
    info.usri1_comment = comment.empty() ? nullptr : comment.data();
    return &info;
  }
  // User privilege is the one kind an add accepts, so an untouched Account is valid and a test has
  // to spoil it on purpose.
  Account() {
    info.usri1_priv = USER_PRIV_USER;
    info.usri1_flags = UF_SCRIPT;
  }
};

NET_API_STATUS Add(Account& account, DWORD* parmErr = nullptr) {
  return NetUserAdd(nullptr, 1, reinterpret_cast<const BYTE*>(account.Info()), parmErr);
}

// Reads the account at level 2, lets `change` edit the record and writes it back.
NET_API_STATUS Update(const wchar_t* name, const std::function<void(USER_INFO_2&)>& change) {
  BYTE* buffer = nullptr;
  NET_API_STATUS status = NetUserGetInfo(nullptr, name, 2, &buffer);
  if (status != NERR_Success) return status;
  auto* info = reinterpret_cast<USER_INFO_2*>(buffer);
  change(*info);
  // The record was read with a null password, and writing null back keeps the stored one, so a
  // change of privilege or expiry leaves the old password working. A text that the change points
  // the record at must live until this call returns.
  status = NetUserSetInfo(nullptr, name, 2, buffer, nullptr);
  // The record lies in this buffer, so it can be freed only after the write.
  NetApiBufferFree(buffer);
  return status;
}

// Seconds since 1970 in 32 bits, as the expiry field holds them. A negative argument gives a
// moment already past.
DWORD InSeconds(long seconds) { return static_cast<DWORD>(std::time(nullptr) + seconds); }

// The hashes in the account table, in its order.
std::vector<std::string> StoredHashes() {
  const std::string table = testsupport::ReadFile(testsupport::WinRoot() + "/net/accounts");
  std::vector<std::string> hashes;
  // The 5 skips "hash=" and the length runs to the end of the line: for "hash=abc" at 0 the
  // newline is at 8, and 8 - 0 - 5 leaves the 3 characters of abc.
  for (std::size_t at = table.find("hash="); at != std::string::npos; at = table.find("hash=", at + 1))
    hashes.push_back(table.substr(at + 5, table.find('\n', at) - at - 5));
  return hashes;
}

// A yescrypt hash's method and parameters ("$y$j9T$"), which hold its cost.
std::string HashParameters(const std::string& hash) {
  // Looks for the third dollar sign and keeps the text up to and including it. In
  // "$y$j9T$salt$..." the signs are at 0, 2 and 6, so the first 7 characters are returned. A text
  // with fewer than three comes back whole, which makes a comparison fail visibly.
  std::size_t end = hash.find('$');
  for (int more = 0; more < 2 && end != std::string::npos; ++more) end = hash.find('$', end + 1);
  return end == std::string::npos ? hash : hash.substr(0, end + 1);
}

}  // namespace

TEST(NetUser, AccountMadeAsUserBecomesAGuestThatExpires) {
  Account account;
  ASSERT_EQ(Add(account), NERR_Success);

  BYTE* buffer = nullptr;
  ASSERT_EQ(NetUserGetInfo(nullptr, L"pelorin07", 2, &buffer), NERR_Success);
  const auto* info = reinterpret_cast<USER_INFO_2*>(buffer);
  EXPECT_EQ(std::wstring(info->usri2_name), L"Pelorin07");
  EXPECT_EQ(info->usri2_password, nullptr);
  EXPECT_EQ(info->usri2_priv, USER_PRIV_USER);
  EXPECT_EQ(info->usri2_flags, UF_SCRIPT);
  EXPECT_EQ(info->usri2_acct_expires, TIMEQ_FOREVER);
  NetApiBufferFree(buffer);

  // Worked out once and kept, because a second call could fall in the next second and break the
  // exact comparison below.
  DWORD expiry = InSeconds(60);
  ASSERT_EQ(Update(L"Pelorin07",
                   [&](USER_INFO_2& i) {
                     i.usri2_priv = USER_PRIV_GUEST;
                     i.usri2_acct_expires = expiry;
                   }),
            NERR_Success);
  ASSERT_EQ(NetUserGetInfo(nullptr, L"Pelorin07", 2, &buffer), NERR_Success);
  // The first record was freed with its buffer, so the pointer has to be set again from the new
  // one.
  info = reinterpret_cast<USER_INFO_2*>(buffer);
  EXPECT_EQ(info->usri2_priv, USER_PRIV_GUEST);
  EXPECT_EQ(info->usri2_acct_expires, expiry);
  // The flags weren't touched by the change, so they must survive the trip through reading and
  // writing back.
  EXPECT_EQ(info->usri2_flags, UF_SCRIPT);
  NetApiBufferFree(buffer);
}

// Made at level 2 an account is disabled and expiring from its first moment, as asked.
TEST(NetUser, AccountMadeAtLevelTwoKeepsItsExpiryAndFlags) {
  std::wstring name = L"Pelorin08", password = L"aB3dE5gH", comment = L"made here", fullName = L"Temporary";
  // Zero initialisation leaves the fields not set below at null or 0.
  USER_INFO_2 add{};
  add.usri2_name = name.data();
  add.usri2_password = password.data();
  add.usri2_priv = USER_PRIV_USER;
  add.usri2_flags = UF_SCRIPT | UF_ACCOUNTDISABLE;
  add.usri2_comment = comment.data();
  add.usri2_full_name = fullName.data();
  add.usri2_acct_expires = InSeconds(60);
  ASSERT_EQ(NetUserAdd(nullptr, 2, reinterpret_cast<const BYTE*>(&add), nullptr), NERR_Success);
  BYTE* buffer = nullptr;
  ASSERT_EQ(NetUserGetInfo(nullptr, L"Pelorin08", 2, &buffer), NERR_Success);
  const auto* info = reinterpret_cast<USER_INFO_2*>(buffer);
  EXPECT_EQ(info->usri2_flags, UF_SCRIPT | UF_ACCOUNTDISABLE);
  EXPECT_EQ(info->usri2_acct_expires, add.usri2_acct_expires);
  EXPECT_EQ(std::wstring(info->usri2_comment), comment);
  EXPECT_EQ(std::wstring(info->usri2_full_name), fullName);
  NetApiBufferFree(buffer);
  // The account is also still an ordinary user, which would be refused as a restriction, so this
  // result shows that the disabled flag is judged first.
  EXPECT_EQ(win::testing::CheckAccountCredentials("Pelorin08", "aB3dE5gH"), ERROR_ACCOUNT_DISABLED);

  // As at level 1, an account is made with user privilege only.
  std::wstring other = L"Pelorin09";
  // The new name rules out a clash with the first account, which leaves the privilege as the field
  // to be refused.
  add.usri2_name = other.data();
  add.usri2_priv = USER_PRIV_GUEST;
  DWORD field = 0;
  EXPECT_EQ(NetUserAdd(nullptr, 2, reinterpret_cast<const BYTE*>(&add), &field), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(field, USER_PRIV_PARMNUM);
  NetUserDel(nullptr, L"Pelorin08");
}

TEST(NetUser, TableKeepsOnlyASaltedHashReadableByItsOwner) {
  Account first;
  Account second;
  second.name = L"Pelorin08";
  ASSERT_EQ(Add(first), NERR_Success);
  ASSERT_EQ(Add(second), NERR_Success);  // the same password

  const std::string file = testsupport::WinRoot() + "/net/accounts";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 lets the owner read and write and gives group and
  // others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testsupport::ReadFile(file).find("aB3dE5gH"), std::string::npos);
  const std::vector<std::string> hashes = StoredHashes();
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_NE(hashes[0], hashes[1]);  // salted
}

// Accounts are hashed at yescrypt's default cost; only a test lowers it, for itself, and
// a cheaper hash checks all the same.
TEST(NetUser, PasswordsAreHashedAtTheDefaultCostUnlessATestLowersIt) {
  // The cases run in order and each inherits the cost the one before it left. The refused cost 12
  // therefore still shows $y$j75$, set by the case above it, and the reset case has to lower the
  // cost first to prove that it goes back.
  const struct {
    const char* what;
    std::function<void()> set;
    const char* parameters;
  } cases[] = {
      {"as the process starts", [] {}, "$y$j9T$"},
      {"the cheapest", [] { ASSERT_TRUE(win::testing::SetPasswordHashCost(1)); }, "$y$j75$"},
      {"a cost yescrypt lacks leaves it", [] { EXPECT_FALSE(win::testing::SetPasswordHashCost(12)); }, "$y$j75$"},
      {"the default by name", [] { ASSERT_TRUE(win::testing::SetPasswordHashCost(0)); }, "$y$j9T$"},
      {"lowered, then reset",
       [] {
         ASSERT_TRUE(win::testing::SetPasswordHashCost(1));
         win::testing::ResetAll();
       },
       "$y$j9T$"},
  };
  for (const auto& c : cases) {
    c.set();
    Account account;
    ASSERT_EQ(Add(account), NERR_Success) << c.what;
    // The account must become a guest before the check below can succeed. The update sends no new
    // password, so the hash made by the add is also the one examined next.
    ASSERT_EQ(Update(L"Pelorin07", [](USER_INFO_2& i) { i.usri2_priv = USER_PRIV_GUEST; }), NERR_Success) << c.what;
    const std::vector<std::string> hashes = StoredHashes();
    ASSERT_EQ(hashes.size(), 1u) << c.what;
    EXPECT_EQ(HashParameters(hashes[0]), c.parameters) << c.what;
    EXPECT_EQ(win::testing::CheckAccountCredentials("Pelorin07", "aB3dE5gH"), ERROR_SUCCESS) << c.what;
    // This password differs from the right one in the case of its last letter alone.
    EXPECT_EQ(win::testing::CheckAccountCredentials("Pelorin07", "aB3dE5gh"), ERROR_LOGON_FAILURE) << c.what;
    // The next case adds the same name, which would be refused as a duplicate if the account
    // stayed.
    ASSERT_EQ(NetUserDel(nullptr, L"Pelorin07"), NERR_Success) << c.what;
  }
}

TEST(NetUser, CredentialCheckAsTheUnitMakesIt) {
  struct Case {
    const char* what;
    std::function<NET_API_STATUS()> prepare;
    const char* name;
    const char* password;
    DWORD result;
  };
  // The seconds are captured by value because the inner function outlives this call. The expiry is
  // worked out when a case is prepared and not when the table is built, so time spent hashing in
  // earlier cases doesn't eat into it.
  auto guestFor = [](long seconds) {
    return [seconds] {
      return Update(L"Pelorin07", [&](USER_INFO_2& i) {
        i.usri2_priv = USER_PRIV_GUEST;
        i.usri2_acct_expires = InSeconds(seconds);
      });
    };
  };
  // A wrong password and an unknown account give the same error, so the result doesn't reveal
  // which names exist. The other refusals are reached with the right password.
  const Case cases[] = {
      {"guest ahead of its expiry", guestFor(60), "Pelorin07", "aB3dE5gH", ERROR_SUCCESS},
      {"name in other case", guestFor(60), "PELORIN07", "aB3dE5gH", ERROR_SUCCESS},
      {"wrong password", guestFor(60), "Pelorin07", "ab3de5gh", ERROR_LOGON_FAILURE},
      {"empty password", guestFor(60), "Pelorin07", "", ERROR_LOGON_FAILURE},
      {"unknown account", guestFor(60), "Pelorin08", "aB3dE5gH", ERROR_LOGON_FAILURE},
      {"still an ordinary user", [] { return NERR_Success; }, "Pelorin07", "aB3dE5gH", ERROR_ACCOUNT_RESTRICTION},
      {"expired", guestFor(-1), "Pelorin07", "aB3dE5gH", ERROR_ACCOUNT_EXPIRED},
      {"disabled",
       [] {
         return Update(L"Pelorin07", [](USER_INFO_2& i) {
           i.usri2_priv = USER_PRIV_GUEST;
           i.usri2_flags |= UF_ACCOUNTDISABLE;
         });
       },
       "Pelorin07", "aB3dE5gH", ERROR_ACCOUNT_DISABLED},
  };
  for (const Case& c : cases) {
    // The result is ignored because the first round has no account to delete; later rounds clear
    // the one left by the case before.
    NetUserDel(nullptr, L"Pelorin07");
    Account account;
    ASSERT_EQ(Add(account), NERR_Success) << c.what;
    ASSERT_EQ(c.prepare(), NERR_Success) << c.what;
    EXPECT_EQ(win::testing::CheckAccountCredentials(c.name, c.password), c.result) << c.what;
  }
  ASSERT_EQ(NetUserDel(nullptr, L"pelorin07"), NERR_Success);
  // A deleted account answers like one that didn't exist, even with the password that used to
  // work.
  EXPECT_EQ(win::testing::CheckAccountCredentials("Pelorin07", "aB3dE5gH"), ERROR_LOGON_FAILURE);
  EXPECT_EQ(NetUserDel(nullptr, L"Pelorin07"), NERR_UserNotFound);
}

TEST(NetUser, NewPasswordReplacesTheOldOne) {
  Account account;
  ASSERT_EQ(Add(account), NERR_Success);
  // Declared outside the change function because the record just points at the text, which is read
  // after that function has returned.
  std::wstring fresh = L"Zz9Yy8Xx";
  ASSERT_EQ(Update(L"Pelorin07",
                   [&](USER_INFO_2& i) {
                     i.usri2_priv = USER_PRIV_GUEST;
                     i.usri2_password = fresh.data();
                   }),
            NERR_Success);
  // The old password has to fail as well, which shows that the new hash replaced it and wasn't
  // added beside it.
  EXPECT_EQ(win::testing::CheckAccountCredentials("Pelorin07", "aB3dE5gH"), ERROR_LOGON_FAILURE);
  EXPECT_EQ(win::testing::CheckAccountCredentials("Pelorin07", "Zz9Yy8Xx"), ERROR_SUCCESS);
}

TEST(NetUser, NamesAreUniqueIgnoringCase) {
  Account first;
  // The stored name is the lower-case one here, so the clash is found whichever spelling came
  // first.
  first.name = L"pelorin07";
  ASSERT_EQ(Add(first), NERR_Success);
  Account second;
  EXPECT_EQ(Add(second), NERR_UserExists);
  EXPECT_EQ(ErrorText(NERR_UserExists), "The account already exists.");
  BYTE* buffer = nullptr;
  EXPECT_EQ(NetUserGetInfo(nullptr, L"Pelorin08", 2, &buffer), NERR_UserNotFound);
  EXPECT_EQ(ErrorText(NERR_UserNotFound), "The user name could not be found.");
}

TEST(NetUser, InvalidFieldsAreRefusedWithTheirNumber) {
  struct Case {
    const char* what;
    std::function<void(Account&)> spoil;
    DWORD field;
  };
  // Each case spoils one field, so the reported number can be matched to it. The table holds its
  // values as lines such as hash=..., so a newline inside a text could start a line of its own and
  // be read back as another field; "pass\nname=x" and "a\nhash=x" try exactly that.
  const Case cases[] = {
      {"empty name", [](Account& a) { a.name.clear(); }, USER_NAME_PARMNUM},
      {"name too long", [](Account& a) { a.name.assign(UNLEN + 1, L'n'); }, USER_NAME_PARMNUM},
      {"dot dot", [](Account& a) { a.name = L".."; }, USER_NAME_PARMNUM},
      {"separator in name", [](Account& a) { a.name = L"a/b"; }, USER_NAME_PARMNUM},
      {"at in name", [](Account& a) { a.name = L"a@b"; }, USER_NAME_PARMNUM},
      {"newline in name", [](Account& a) { a.name = L"a\nb"; }, USER_NAME_PARMNUM},
      {"newline in password", [](Account& a) { a.password = L"pass\nname=x"; }, USER_PASSWORD_PARMNUM},
      {"password too long", [](Account& a) { a.password.assign(PWLEN + 1, L'p'); }, USER_PASSWORD_PARMNUM},
      {"made a guest", [](Account& a) { a.info.usri1_priv = USER_PRIV_GUEST; }, USER_PRIV_PARMNUM},
      {"made an administrator", [](Account& a) { a.info.usri1_priv = USER_PRIV_ADMIN; }, USER_PRIV_PARMNUM},
      {"newline in comment", [](Account& a) { a.comment = L"a\nhash=x"; }, USER_COMMENT_PARMNUM},
  };
  for (const Case& c : cases) {
    Account account;
    c.spoil(account);
    DWORD field = 0;
    EXPECT_EQ(Add(account, &field), ERROR_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(field, c.field) << c.what;
  }
  // The count starts at 1 so that the 0 below proves the call wrote it, and that none of the
  // refused accounts was stored.
  DWORD count = 1;
  void* buffer = nullptr;
  EXPECT_EQ(NetQueryDisplayInformation(nullptr, 1, 0, 100, MAX_PREFERRED_LENGTH, &count, &buffer), NERR_Success);
  EXPECT_EQ(count, 0u);
}

TEST(NetUser, DisplayInformationComesInPagesOfAHundred) {
  // 205 hashes at the default cost take most of a minute on a busy machine.
  ASSERT_TRUE(win::testing::SetPasswordHashCost(1));
  // Accounts are added from the highest number down, so a listing in ascending order can't be mere
  // insertion order. Starting at 1000 gives every number four digits, so text order and number
  // order agree from user1000 to user1204.
  for (int i = 204; i >= 0; --i) {
    Account account;
    account.name = L"user" + std::to_wstring(1000 + i);
    ASSERT_EQ(Add(account), NERR_Success);
  }
  std::vector<std::wstring> seen;
  std::vector<DWORD> pages;
  DWORD index = 0;
  NET_API_STATUS status;
  do {
    DWORD count = 0;
    void* buffer = nullptr;
    // The request for 1000 entries is cut to a page of 100, and ERROR_MORE_DATA says that another
    // call is needed.
    status = NetQueryDisplayInformation(nullptr, 1, index, 1000, MAX_PREFERRED_LENGTH, &count, &buffer);
    ASSERT_TRUE(status == NERR_Success || status == ERROR_MORE_DATA) << status;
    const auto* entries = static_cast<NET_DISPLAY_USER*>(buffer);
    // The names are copied into strings here because the buffer they lie in is freed at the end of
    // each round.
    for (DWORD i = 0; i < count; ++i) seen.push_back(entries[i].usri1_name);
    // The last entry of a page says where the next one starts. An empty page has no last entry, so
    // the index then stays as it is.
    if (count) index = entries[count - 1].usri1_next_index;
    pages.push_back(count);
    NetApiBufferFree(buffer);
  } while (status == ERROR_MORE_DATA);
  // 205 accounts make two full pages and a last one of 5.
  EXPECT_EQ(pages, (std::vector<DWORD>{100, 100, 5}));
  ASSERT_EQ(seen.size(), 205u);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], L"user" + std::to_wstring(1000 + i));
}

TEST(NetUser, OnlyTheLevelsTheCallsKnowOnThisComputer) {
  Account account;
  BYTE* buffer = nullptr;
  DWORD count = 0;
  void* entries = nullptr;
  // The record passed is a level-1 one, so an unknown level has to be refused before the record is
  // read. The account isn't added in this test, yet the read at level 3 below reports the level
  // and not a missing user.
  EXPECT_EQ(NetUserAdd(nullptr, 3, reinterpret_cast<const BYTE*>(account.Info()), nullptr), ERROR_INVALID_LEVEL);
  EXPECT_EQ(NetUserAdd(L"OTHERPC", 1, reinterpret_cast<const BYTE*>(account.Info()), nullptr), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(NetUserGetInfo(nullptr, L"Pelorin07", 3, &buffer), ERROR_INVALID_LEVEL);
  EXPECT_EQ(NetUserDel(L"OTHERPC", L"Pelorin07"), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(NetQueryDisplayInformation(nullptr, 2, 0, 100, MAX_PREFERRED_LENGTH, &count, &entries),
            ERROR_INVALID_LEVEL);
}
