#pragma once
// Binary streams over memory for serialisation tests.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace streamtest {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// Collects what a writing stream produced.
class Written {
 public:
  Written() : m_file(open_memstream(&m_bytes, &m_size)) {}
  ~Written() {
    if (m_file) std::fclose(m_file);
    std::free(m_bytes);
  }
  Written(const Written&) = delete;
  Written& operator=(const Written&) = delete;
  std::FILE* File() { return m_file; }
  std::string Take() {
    std::fclose(m_file);
    m_file = nullptr;
    return std::string(m_bytes, m_size);
  }

 private:
  char* m_bytes = nullptr;
  std::size_t m_size = 0;
  std::FILE* m_file;
};

// A reading stream over fixed bytes.
class Reading {
 public:
  // Not empty: fmemopen refuses an empty buffer.
  explicit Reading(std::string bytes) : m_bytes(std::move(bytes)) {
    m_file = fmemopen(m_bytes.data(), m_bytes.size(), "rb");
  }
  ~Reading() {
    if (m_file) std::fclose(m_file);
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  std::FILE* File() { return m_file; }
  long Position() { return std::ftell(m_file); }

 private:
  std::string m_bytes;
  std::FILE* m_file;
};

}  // namespace streamtest
