/*
 * Stores plug-in names as bounded C strings and picks one for a buffer of limited size. The set
 * holds raw pointers: AddName hands it ownership, and ClearNames must run to delete the names.
 */
#include "PlugInNames.h"

#include <cstring>
#include <memory>

SPlugInName::SPlugInName() : capacity(kCapacity), text(storage), storage{} {}

// Writes into the caller's buffer, which needs room for targetCapacity characters plus the
// terminator.
SPlugInName::SPlugInName(char* target, std::int32_t targetCapacity)
    : capacity(targetCapacity < 0 ? 0 : targetCapacity), text(target), storage{} {
  if (text) text[0] = '\0';
}

void SPlugInName::SetText(const char* source) {
  if (!text) return;
  std::size_t length = source ? std::strlen(source) : 0;
  if (length > static_cast<std::size_t>(capacity)) length = static_cast<std::size_t>(capacity);
  if (length) std::memcpy(text, source, length);
  text[length] = '\0';
}

void AddName(CNameSet& names, const char* text) {
  std::unique_ptr<SPlugInName> name(new (std::nothrow) SPlugInName);
  if (!name) ThrowModelError(-1);
  name->SetText(text);
  // The local owner lets go only after Add returns, so a throw there frees the name.
  names.Add(name.get());
  name.release();
}

void GetFittingName(const CNameSet& names, SPlugInName& target) {
  // An empty set leaves the target empty; if no name passes the length test, the last one stays,
  // cut to capacity.
  target.SetText("");
  CSetIterator<SPlugInName*> it;
  for (it.Begin(names); it.IsValid(); it.Next()) {
    const char* source = it.Current()->text;
    target.SetText(source);
    if (std::strlen(source) < static_cast<std::size_t>(target.capacity)) return;
  }
}

void ClearNames(CNameSet& names) {
  CSetIterator<SPlugInName*> it;
  for (it.Begin(names); it.IsValid(); it.Next()) delete it.Current();
  names.Clear();
}
