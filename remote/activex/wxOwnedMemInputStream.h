#pragma once
// A memory input stream over a buffer it owns and frees when destroyed.
#include <memory>

#include <wx/mstream.h>

namespace pelremote {

class wxOwnedMemInputStream : public wxMemoryInputStream {
 public:
  // Takes `data` (allocated with new[]).
  wxOwnedMemInputStream(char* data, std::size_t length) : wxMemoryInputStream(data, length), data_(data) {}

 private:
  std::unique_ptr<char[]> data_;
};

}  // namespace pelremote
