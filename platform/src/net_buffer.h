#pragma once
// Texts and result buffers of the network-management calls.
#include <string>
#include <vector>

#include "win/net_api.h"

namespace win::detail {

// A call names the local machine with no server name or an empty one.
inline bool IsLocalServer(LPCWSTR serverName) { return !serverName || !*serverName; }

// Wide strings of the calls to and from UTF-8; null gives an empty text.
std::string NarrowText(LPCWSTR text);
std::wstring WidenText(const std::string& text);

// Builds one buffer that NetApiBufferFree releases: `count` records of `recordSize`
// bytes followed by the wide strings they point to.
class NetBuffer {
 public:
  NetBuffer(std::size_t count, std::size_t recordSize, const std::vector<std::string>& texts);
  BYTE* Data() const { return data_; }
  BYTE* Record(std::size_t index) const { return data_ + index * recordSize_; }
  // Copies the next text (in the order given to the constructor) and returns it.
  LPWSTR NextText();

 private:
  BYTE* data_ = nullptr;
  std::size_t recordSize_;
  std::vector<std::wstring> texts_;
  std::size_t next_ = 0;
  wchar_t* cursor_ = nullptr;
};

}  // namespace win::detail
