#pragma once
// Memory the host hands to a plug-in, fenced with guard bytes on both sides so that a
// write past either end shows afterwards.
#include <cstddef>
#include <vector>

namespace vsthost {

class GuardedBuffer {
 public:
  static constexpr std::size_t kGuardBytes = 64;
  static constexpr unsigned char kGuardValue = 0xA5;

  explicit GuardedBuffer(std::size_t size = 0);

  // Zero-filled payload between the guards; the guards are reset too.
  void reset(std::size_t size);
  unsigned char* data() { return storage_.data() + kGuardBytes; }
  const unsigned char* data() const { return storage_.data() + kGuardBytes; }
  char* text() { return reinterpret_cast<char*>(data()); }
  float* samples() { return reinterpret_cast<float*>(data()); }
  std::size_t size() const { return size_; }
  bool intact() const;

 private:
  std::size_t size_ = 0;
  std::vector<unsigned char> storage_;
};

}  // namespace vsthost
