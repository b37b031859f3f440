#pragma once
// Names of the older plug-in model. An object keeps several names, longest first; a caller
// with a short display field passes a target of small capacity and receives the first name
// short enough for it.
#include <cstdint>

#include "CSet.h"

struct SPlugInName {
  static constexpr std::int32_t kCapacity = 63;

  // A name with its own text of at most 63 characters.
  SPlugInName();
  // A caller's target: `text` holds capacity + 1 characters.
  SPlugInName(char* text, std::int32_t capacity);
  SPlugInName(const SPlugInName&) = delete;
  SPlugInName& operator=(const SPlugInName&) = delete;

  // Copies at most the capacity and terminates.
  void SetText(const char* source);

  std::int32_t capacity;
  char* text;
  char storage[kCapacity + 1];
};

using CNameSet = CSet<SPlugInName*>;

// Appends a new name holding the text (at most 63 characters).
void AddName(CNameSet& names, const char* text);
// Copies the names in order into the target and stops at the first one shorter than the
// target's capacity; the target keeps the last name copied, or an empty text.
void GetFittingName(const CNameSet& names, SPlugInName& target);
// Deletes every name and empties the set.
void ClearNames(CNameSet& names);
