/*
 * Keeps the list of descriptions found by discovery and completes them from a timer. An entry is
 * added with a name and address only and counts as unready while its version is empty; each poll
 * asks the unready ones for their information and reports those that answered. One lock guards the
 * list and the callback settings, and lookups hand out copies, so no caller holds a reference into
 * the list.
 */
#include "PelorinDescriptionList.h"

#include <algorithm>

namespace pelremote {

namespace {
// One flag for all lists: while one of them polls, PollInfo on another returns at once.
bool polling = false;
}

PelorinDescriptionList::PelorinDescriptionList() : timer_(*this) {}

PelorinDescriptionList::~PelorinDescriptionList() { timer_.Stop(); }

bool PelorinDescriptionList::Polling() { return polling; }

std::int32_t PelorinDescriptionList::Add(const wxString& name, const wxString& ip) {
  std::lock_guard guard(lock_);
  // Ids come from a running counter and not from the position, so removing an entry leaves the
  // others' ids valid. Names are not checked for duplicates.
  ++counter_;
  descriptions_.emplace_back(counter_, name, ip);
  return counter_;
}

std::optional<PelorinDescription> PelorinDescriptionList::FindById(std::int32_t id) {
  std::lock_guard guard(lock_);
  for (const auto& d : descriptions_)
    if (d.GetId() == id) return d;
  return std::nullopt;
}

std::int32_t PelorinDescriptionList::FindIdByName(const wxString& name, bool& found) {
  std::lock_guard guard(lock_);
  for (const auto& d : descriptions_) {
    if (d.GetName() == name) {
      found = true;
      return d.GetId();
    }
  }
  // The flag is what tells a miss; the 0 is only a filler.
  found = false;
  return 0;
}

void PelorinDescriptionList::RemoveById(std::int32_t id) {
  std::lock_guard guard(lock_);
  auto it = std::find_if(descriptions_.begin(), descriptions_.end(), [&](const auto& d) { return d.GetId() == id; });
  if (it != descriptions_.end()) descriptions_.erase(it);
}

bool PelorinDescriptionList::UpdateIP(const wxString& name, const wxString& ip) {
  std::lock_guard guard(lock_);
  for (auto& d : descriptions_) {
    if (d.GetName() == name) {
      // Only the address changes: an entry that already has a version keeps it and is not polled
      // again.
      d.SetIP(ip);
      return true;
    }
  }
  return false;
}

void PelorinDescriptionList::RemoveUnreadyByName(const wxString& name) {
  std::lock_guard guard(lock_);
  // Removes every unready entry of that name, not just the first, and leaves completed ones alone.
  std::erase_if(descriptions_, [&](const auto& d) { return d.GetName() == name && d.GetVersion().empty(); });
}

std::vector<PelorinDescription> PelorinDescriptionList::Snapshot() {
  std::lock_guard guard(lock_);
  return descriptions_;
}

void PelorinDescriptionList::SetReadyCallback(ReadyCallback callback, void* userData) {
  std::lock_guard guard(lock_);
  ready_ = callback;
  userData_ = userData;
}

void PelorinDescriptionList::StartInfoTimer() { timer_.Start(kPollMilliseconds, wxTIMER_CONTINUOUS); }

void PelorinDescriptionList::StopInfoTimer() { timer_.Stop(); }

void PelorinDescriptionList::PollInfo() {
  // Stops a nested call, for example a timer tick handled while the ready callback runs its own
  // event loop, before it reaches the lock.
  if (polling) return;
  polling = true;
  {
    std::lock_guard guard(lock_);
    // Walked by index: the discovery thread cannot change the list meanwhile (it
    // waits on the lock), and removals on this thread are deferred to afterPoll_.
    for (std::size_t i = 0; i < descriptions_.size(); ++i) {
      if (!descriptions_[i].GetVersion().empty()) continue;
      // The fetch works on a copy, so an entry that does not answer stays as it was and is tried
      // at the next poll.
      PelorinDescription copy = descriptions_[i];
      copy.FetchInfo();
      if (copy.GetVersion().empty()) continue;
      descriptions_[i].SetInfo(copy.GetVersion(), copy.GetModel());
      // Runs with the lock held and Polling() true. The entry now has a version, so later polls
      // skip it and do not report it again.
      if (ready_) ready_(copy.GetId(), userData_);
    }
  }
  polling = false;
  // Called once the lock is free and the flag is cleared, so it may change the list.
  if (afterPoll_) afterPoll_();
}

}  // namespace pelremote
