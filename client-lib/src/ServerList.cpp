/*
 * Keeps the found units in a vector in the order they were added, matched by name and read by
 * index. Discovery reports edit the vector under the mutex, then run the callback; readers lock
 * per call, so an index holds only until the next removal.
 */
#include "ServerList.h"

#include <algorithm>
#include <cstring>

namespace {

void CopyText(const std::string& text, char* buffer, std::int16_t length) {
  // A negative length would become a huge size_t in the cast below.
  if (!buffer || length <= 0) return;
  std::strncpy(buffer, text.c_str(), static_cast<std::size_t>(length));
}

}  // namespace

void ServerList::OnResolved(const std::string& name, const std::string& type, const std::string& domain,
                            std::uint32_t hostOrderAddress) {
  {
    std::lock_guard guard(mutex_);
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const ServerEntry& entry) { return entry.name == name; });
    if (found != entries_.end()) {
      found->address = hostOrderAddress;
    } else {
      entries_.push_back({name, type, domain, hostOrderAddress, true});
    }
  }
  ListChanged();
}

void ServerList::OnRemoved(const std::string& name) {
  {
    std::lock_guard guard(mutex_);
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const ServerEntry& entry) { return entry.name == name; });
    // Later entries move down one: after removing index 1 of three, the old index 2 answers at 1.
    if (found != entries_.end()) entries_.erase(found);
  }
  ListChanged();
}

std::uint32_t ServerList::Count() const {
  std::lock_guard guard(mutex_);
  return static_cast<std::uint32_t>(entries_.size());
}

void ServerList::CopyName(std::int16_t index, char* buffer, std::int16_t length) const {
  std::lock_guard guard(mutex_);
  if (InRange(index)) CopyText(entries_[static_cast<std::size_t>(index)].name, buffer, length);
}

void ServerList::CopyDomain(std::int16_t index, char* buffer, std::int16_t length) const {
  std::lock_guard guard(mutex_);
  if (InRange(index)) CopyText(entries_[static_cast<std::size_t>(index)].domain, buffer, length);
}

std::uint32_t ServerList::Address(std::int16_t index) const {
  std::lock_guard guard(mutex_);
  // Count and this read lock separately, so an index valid a moment ago may be past the end; it
  // then yields 0.
  return InRange(index) ? entries_[static_cast<std::size_t>(index)].address : 0;
}

bool ServerList::Resolved(std::int16_t index) const {
  std::lock_guard guard(mutex_);
  return InRange(index) && entries_[static_cast<std::size_t>(index)].resolved;
}

void ServerList::SetListChangedCallback(ListChangedCallback callback) { callback_.store(callback); }

void ServerList::Clear() {
  std::lock_guard guard(mutex_);
  entries_.clear();
  callback_.store(nullptr);
}

void ServerList::ListChanged() const {
  // One load serves both the test and the call, so a callback cleared in between is not called as
  // null.
  if (const ListChangedCallback callback = callback_.load()) callback();
}
