/*
 * Collects machine words and copies them into a descriptor record that the builder owns. Words are
 * added first, then Build makes the record; failed allocations become model errors.
 */
#include "CDescriptorBuilder.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "PlugInModelError.h"

void CDescriptorBuilder::AddWord(std::uintptr_t value) {
  try {
    m_words.push_back(value);
  } catch (const std::bad_alloc&) {
    ThrowModelError(-1);
  }
}

void CDescriptorBuilder::AddPointer(const void* pointer) { AddWord(reinterpret_cast<std::uintptr_t>(pointer)); }

void CDescriptorBuilder::PadTo(std::int32_t alignmentBytes) {
  std::int32_t k = std::max(alignmentBytes / 4, 1);
  // Adds 1 to k zero words: with 16, k is 4, so lists of 5 and of 4 words both grow to 8.
  std::int32_t extra = k - GetWordCount() % k;
  for (std::int32_t i = 0; i < extra; ++i) AddWord(0);
}

SPlugInDescriptor* CDescriptorBuilder::Build() {
  std::size_t count = m_words.size();
  // The record's byte size must hold the whole word list.
  if (count > static_cast<std::size_t>(INT32_MAX) / sizeof(std::uintptr_t)) ThrowModelError(-1);
  std::unique_ptr<Built> built(new (std::nothrow) Built{});
  if (!built) ThrowModelError(-1);
  built->words.reset(new (std::nothrow) std::uintptr_t[count ? count : 1]);
  if (!built->words) ThrowModelError(-1);
  built->record.byteSize = static_cast<std::int32_t>(count * sizeof(std::uintptr_t));
  built->record.words = built->words.get();
  std::copy(m_words.begin(), m_words.end(), built->words.get());
  // Releases the record of an earlier Build, so pointers to that one must no longer be used.
  m_built = std::move(built);
  return &m_built->record;
}
