#include "PelorinDescriptionList.h"

#include <algorithm>

namespace pelremote {

namespace {
bool polling = false;
}

PelorinDescriptionList::PelorinDescriptionList() : timer_(*this) {}

PelorinDescriptionList::~PelorinDescriptionList() { timer_.Stop(); }

bool PelorinDescriptionList::Polling() { return polling; }

std::int32_t PelorinDescriptionList::Add(const wxString& name, const wxString& ip) {
  std::lock_guard guard(lock_);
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
      d.SetIP(ip);
      return true;
    }
  }
  return false;
}

void PelorinDescriptionList::RemoveUnreadyByName(const wxString& name) {
  std::lock_guard guard(lock_);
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

void PelorinDescriptionList::StartInfoTimer() {
  stopped_ = false;
  timer_.Start(kPollMilliseconds, wxTIMER_CONTINUOUS);
}

void PelorinDescriptionList::StopInfoTimer() {
  stopped_ = true;
  timer_.Stop();
}

std::optional<PelorinDescription> PelorinDescriptionList::NextUnready(std::int32_t after) {
  std::lock_guard guard(lock_);
  for (const auto& d : descriptions_)
    if (d.GetId() > after && d.GetVersion().empty()) return d;
  return std::nullopt;
}

void PelorinDescriptionList::PollInfo() {
  if (polling) return;
  polling = true;
  // The lock is held only to pick the next unit and to store its answer, never across
  // the network call: discovery keeps adding and re-addressing units meanwhile, and
  // units it adds during the poll are asked in this same poll (ids grow in list order).
  // Removals on this thread are deferred to afterPoll_.
  std::int32_t last = 0;
  while (!stopped_) {
    std::optional<PelorinDescription> unit = NextUnready(last);
    if (!unit) break;
    last = unit->GetId();
    unit->FetchInfo();
    if (unit->GetVersion().empty()) continue;
    ReadyCallback ready = nullptr;
    void* userData = nullptr;
    {
      std::lock_guard guard(lock_);
      auto it = std::find_if(descriptions_.begin(), descriptions_.end(),
                             [&](const auto& d) { return d.GetId() == unit->GetId(); });
      if (it == descriptions_.end() || !it->GetVersion().empty()) continue;
      it->SetInfo(unit->GetVersion(), unit->GetModel());
      ready = ready_;
      userData = userData_;
    }
    if (ready) ready(unit->GetId(), userData);
  }
  polling = false;
  if (afterPoll_) afterPoll_();
}

}  // namespace pelremote
