#pragma once
// Collects the words of one description for the host structure service. Build makes a
// descriptor record the builder owns until the next Build or its own end. Failed
// allocations throw the model's -1.
#include <cstdint>
#include <memory>
#include <vector>

#include "CSet.h"
#include "host_abi.h"

class CDescriptorBuilder {
 public:
  CDescriptorBuilder() = default;
  CDescriptorBuilder(const CDescriptorBuilder&) = delete;
  CDescriptorBuilder& operator=(const CDescriptorBuilder&) = delete;

  void AddWord(std::uintptr_t value);
  void AddPointer(const void* pointer);
  // A set travels as its count, then each element in order.
  template <class T>
  void AddSet(const CSet<T>& set) {
    AddWord(static_cast<std::uintptr_t>(set.GetCount()));
    CSetIterator<T> it;
    for (it.Begin(set); it.IsValid(); it.Next()) AddPointer(it.Current());
  }
  // Appends between 1 and k zero words so that the count becomes a multiple of k, where k
  // is the alignment counted in the host's 4-byte words.
  void PadTo(std::int32_t alignmentBytes);
  std::int32_t GetWordCount() const { return static_cast<std::int32_t>(m_words.size()); }
  // Replaces the last built descriptor with a copy of the words collected so far.
  SPlugInDescriptor* Build();

 private:
  struct Built {
    SPlugInDescriptor record;
    std::unique_ptr<std::uintptr_t[]> words;
  };

  std::vector<std::uintptr_t> m_words;
  std::unique_ptr<Built> m_built;
};
