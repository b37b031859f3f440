#pragma once
// Network shares of this computer: a table under $WIN_ROOT that the calls below keep and
// the simulated unit's share connections count in (testing/net_share.h). Nothing here
// reaches a real file server. Only this computer is served: a server name other than
// null or empty fails with ERROR_NOT_SUPPORTED.
#include "win/api.h"
#include "win/net_api.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr DWORD STYPE_DISKTREE = 0;

inline constexpr DWORD ACCESS_READ = 0x01;
inline constexpr DWORD ACCESS_WRITE = 0x02;
inline constexpr DWORD ACCESS_CREATE = 0x04;
inline constexpr DWORD ACCESS_EXEC = 0x08;
inline constexpr DWORD ACCESS_DELETE = 0x10;
inline constexpr DWORD ACCESS_ATRIB = 0x20;
inline constexpr DWORD ACCESS_PERM = 0x40;
inline constexpr DWORD ACCESS_ALL = 0x7F;

inline constexpr DWORD SHI_USES_UNLIMITED = 0xFFFFFFFF;

// Field numbers reported through the parameter-error index.
inline constexpr DWORD SHARE_NETNAME_PARMNUM = 1;
inline constexpr DWORD SHARE_TYPE_PARMNUM = 3;
inline constexpr DWORD SHARE_REMARK_PARMNUM = 4;
inline constexpr DWORD SHARE_PERMISSIONS_PARMNUM = 5;
inline constexpr DWORD SHARE_PATH_PARMNUM = 8;

// Longest share name and remark, in characters.
inline constexpr DWORD NNLEN = 80;
inline constexpr DWORD MAXCOMMENTSZ = 256;

struct SHARE_INFO_2 {
  LPWSTR shi2_netname;
  DWORD shi2_type;
  LPWSTR shi2_remark;
  DWORD shi2_permissions;
  DWORD shi2_max_uses;
  DWORD shi2_current_uses;
  LPWSTR shi2_path;
  LPWSTR shi2_passwd;
};

// Level 2 only (else ERROR_INVALID_LEVEL). NERR_DuplicateShare when a share of that name
// (ignoring case) exists. An invalid field gives ERROR_INVALID_PARAMETER with its field
// number in *parmErr: a name empty, too long or holding one of "/\[]:|<>+=;,?* or a
// control character; a type other than STYPE_DISKTREE; permissions beyond ACCESS_ALL;
// a remark too long or with a control character; an empty path or
// one with a control character. The password is not kept: shares admit accounts.
// The current-use count of a new share is 0.
NET_API_STATUS NetShareAdd(LPCWSTR serverName, DWORD level, const BYTE* buffer, DWORD* parmErr);

// Level 2 only. *buffer receives one SHARE_INFO_2 (password null) that the caller frees
// with NetApiBufferFree. NERR_NetNameNotFound for an unknown name.
NET_API_STATUS NetShareGetInfo(LPCWSTR serverName, LPCWSTR netName, DWORD level, BYTE** buffer);

// NERR_NetNameNotFound for an unknown name. Connections to the share end with it.
NET_API_STATUS NetShareDel(LPCWSTR serverName, LPCWSTR netName, DWORD reserved);

// NERR_Success and *type when some share's path is `device` ("E:", "E:\" and "e:\" name
// the same device), else NERR_DeviceNotShared.
NET_API_STATUS NetShareCheck(LPCWSTR serverName, LPCWSTR device, DWORD* type);

}  // namespace win
