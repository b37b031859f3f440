#pragma once
// Local accounts of this computer: a table under $WIN_ROOT (readable by its owner only)
// that keeps a salted hash of each password, never the password. No real account is
// made. The simulated unit checks the credentials it is given through
// testing/net_user.h. Only this computer is served: a server name other than null or
// empty fails with ERROR_NOT_SUPPORTED.
#include "win/api.h"
#include "win/net_api.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr DWORD USER_PRIV_GUEST = 0;
inline constexpr DWORD USER_PRIV_USER = 1;
inline constexpr DWORD USER_PRIV_ADMIN = 2;

inline constexpr DWORD UF_SCRIPT = 0x0001;
inline constexpr DWORD UF_ACCOUNTDISABLE = 0x0002;
inline constexpr DWORD UF_NORMAL_ACCOUNT = 0x0200;

// An account that never expires.
inline constexpr DWORD TIMEQ_FOREVER = 0xFFFFFFFF;

// Field numbers reported through the parameter-error index.
inline constexpr DWORD USER_NAME_PARMNUM = 1;
inline constexpr DWORD USER_PASSWORD_PARMNUM = 3;
inline constexpr DWORD USER_PRIV_PARMNUM = 5;
inline constexpr DWORD USER_HOME_DIR_PARMNUM = 6;
inline constexpr DWORD USER_COMMENT_PARMNUM = 7;
inline constexpr DWORD USER_FLAGS_PARMNUM = 8;
inline constexpr DWORD USER_SCRIPT_PATH_PARMNUM = 9;
inline constexpr DWORD USER_FULL_NAME_PARMNUM = 11;

// Longest account name and password, in characters.
inline constexpr DWORD UNLEN = 20;
inline constexpr DWORD PWLEN = 256;

struct USER_INFO_1 {
  LPWSTR usri1_name;
  LPWSTR usri1_password;
  DWORD usri1_password_age;
  DWORD usri1_priv;
  LPWSTR usri1_home_dir;
  LPWSTR usri1_comment;
  DWORD usri1_flags;
  LPWSTR usri1_script_path;
};

struct USER_INFO_2 {
  LPWSTR usri2_name;
  LPWSTR usri2_password;
  DWORD usri2_password_age;
  DWORD usri2_priv;
  LPWSTR usri2_home_dir;
  LPWSTR usri2_comment;
  DWORD usri2_flags;
  LPWSTR usri2_script_path;
  DWORD usri2_auth_flags;
  LPWSTR usri2_full_name;
  LPWSTR usri2_usr_comment;
  LPWSTR usri2_parms;
  LPWSTR usri2_workstations;
  DWORD usri2_last_logon;
  DWORD usri2_last_logoff;
  DWORD usri2_acct_expires;  // seconds since 1970-01-01 UTC, or TIMEQ_FOREVER
  DWORD usri2_max_storage;
  DWORD usri2_units_per_week;
  BYTE* usri2_logon_hours;
  DWORD usri2_bad_pw_count;
  DWORD usri2_num_logons;
  LPWSTR usri2_logon_server;
  DWORD usri2_country_code;
  DWORD usri2_code_page;
};

struct NET_DISPLAY_USER {
  LPWSTR usri1_name;
  LPWSTR usri1_comment;
  DWORD usri1_flags;
  LPWSTR usri1_full_name;
  DWORD usri1_user_id;
  DWORD usri1_next_index;
};

// Level 1 or 2 (else ERROR_INVALID_LEVEL). NERR_UserExists when an account of that name
// (ignoring case) exists. An invalid field gives ERROR_INVALID_PARAMETER with its field
// number in *parmErr: a name empty, too long, "." or "..", or holding one of
// "/\[]:;|=,+*?<>@ or a control character; a password longer than PWLEN or with a
// control character; a privilege other than USER_PRIV_USER; a text field with a control
// character. The flags are kept as given (UF_ACCOUNTDISABLE makes it disabled from the
// start). At level 1 the account never expires until NetUserSetInfo says otherwise; at
// level 2 it expires at usri2_acct_expires and keeps usri2_full_name, the other fields
// after usri2_script_path being ignored.
NET_API_STATUS NetUserAdd(LPCWSTR serverName, DWORD level, const BYTE* buffer, DWORD* parmErr);

// Level 2 only. *buffer receives one USER_INFO_2 (password and logon hours null, password
// age in seconds since it was set) that the caller frees with NetApiBufferFree.
// NERR_UserNotFound for an unknown name.
NET_API_STATUS NetUserGetInfo(LPCWSTR serverName, LPCWSTR userName, DWORD level, BYTE** buffer);

// Level 2 only. Writes the privilege, flags, expiry, home folder, comment, script path
// and full name; a non-null password replaces the stored one. The name cannot change
// (ERROR_INVALID_PARAMETER, USER_NAME_PARMNUM). Invalid fields as for NetUserAdd, except
// that every privilege up to USER_PRIV_ADMIN is accepted.
NET_API_STATUS NetUserSetInfo(LPCWSTR serverName, LPCWSTR userName, DWORD level, const BYTE* buffer, DWORD* parmErr);

// NERR_UserNotFound for an unknown name.
NET_API_STATUS NetUserDel(LPCWSTR serverName, LPCWSTR userName);

// Level 1 only: the accounts as NET_DISPLAY_USER records in name order, starting at
// `index` (0, or the usri1_next_index of the last record of the previous call), at most
// `entriesRequested` and never more than 100 per call. ERROR_MORE_DATA when records
// remain after these. The buffer (null when none) is freed with NetApiBufferFree.
NET_API_STATUS NetQueryDisplayInformation(LPCWSTR serverName, DWORD level, DWORD index, DWORD entriesRequested,
                                          DWORD preferredMaximumLength, DWORD* returnedEntryCount, void** sortedBuffer);

}  // namespace win
