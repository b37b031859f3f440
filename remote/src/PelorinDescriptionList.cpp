#include "PelorinDescriptionList.h"

#include <wx/evtloop.h>

#include <algorithm>
#include <chrono>

#include "PelorinXMLRPC.h"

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
  states_.erase(id);
}

bool PelorinDescriptionList::UpdateIP(const wxString& name, const wxString& ip) {
  std::lock_guard guard(lock_);
  for (auto& d : descriptions_) {
    if (d.GetName() != name) continue;
    PollState& state = states_[d.GetId()];
    if (ip == d.GetIP()) {
      state.reportedIP.clear();
    } else if (d.GetVersion().empty()) {
      // Nothing answered at the old address: the new one is asked at the next tick.
      d.SetIP(ip);
      state = PollState{};
    } else {
      // Whoever answers for the name last must not take over a unit that answers.
      state.reportedIP = ip;
    }
    return true;
  }
  return false;
}

void PelorinDescriptionList::AdoptReportedIP(std::int32_t id) {
  std::lock_guard guard(lock_);
  auto state = states_.find(id);
  if (state == states_.end() || state->second.reportedIP.empty()) return;
  for (auto& d : descriptions_) {
    if (d.GetId() == id) d.SetIP(state->second.reportedIP);
  }
  state->second = PollState{};
}

void PelorinDescriptionList::RemoveUnreadyByName(const wxString& name) {
  std::lock_guard guard(lock_);
  std::erase_if(descriptions_, [&](const auto& d) {
    const bool unready = d.GetName() == name && d.GetVersion().empty();
    if (unready) states_.erase(d.GetId());
    return unready;
  });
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

std::vector<PelorinDescription> PelorinDescriptionList::PickDue(const std::set<std::int32_t>& asked,
                                                                const VersionCalls& calls, std::size_t failingAsked) {
  const std::vector<wxString> persons = personsUnit_ ? personsUnit_() : std::vector<wxString>{};
  std::lock_guard guard(lock_);
  // The units due, in the three ranks of the order.
  std::vector<const PelorinDescription*> personsUnit, notFailed, failing;
  const std::size_t count = descriptions_.size();
  for (std::size_t turn = 0; turn < count; ++turn) {
    const PelorinDescription& d = descriptions_[turn % 2 == 0 ? turn / 2 : count - 1 - turn / 2];
    if (asked.contains(d.GetId())) continue;
    const PollState& state = states_[d.GetId()];
    if (!d.GetVersion().empty() && state.reportedIP.empty()) continue;
    const bool theirs = std::any_of(persons.begin(), persons.end(), [&](const wxString& text) {
      return !text.empty() && (text == d.GetName() || text == d.GetIP());
    });
    if (theirs) {
      personsUnit.push_back(&d);
    } else if (state.dueTick <= tick_) {
      (state.failures == 0 ? notFailed : failing).push_back(&d);
    }
  }
  // Every failing unit comes in its turn, whatever its place in the list.
  std::stable_sort(failing.begin(), failing.end(), [&](const PelorinDescription* a, const PelorinDescription* b) {
    return states_[a->GetId()].dueTick < states_[b->GetId()].dueTick;
  });
  std::vector<PelorinDescription> picked;
  std::set<wxString> hosts;
  const std::size_t room = calls.Room();
  const std::size_t failingRoom = kFailingCalls > failingAsked ? kFailingCalls - failingAsked : 0;
  std::size_t failingPicked = 0;
  for (const auto* rank : {&personsUnit, &notFailed, &failing}) {
    for (const PelorinDescription* d : *rank) {
      if (picked.size() >= room || (rank == &failing && failingPicked >= failingRoom)) return picked;
      const wxString& host = d->GetHost();
      if (hosts.contains(host) || calls.Asking(host)) continue;
      hosts.insert(host);
      picked.push_back(*d);
      if (rank == &failing) ++failingPicked;
    }
  }
  return picked;
}

bool PelorinDescriptionList::Failing(std::int32_t id) {
  std::lock_guard guard(lock_);
  const auto state = states_.find(id);
  return state != states_.end() && state->second.failures > 0;
}

void PelorinDescriptionList::Record(const PelorinDescription& asked, bool answered, const wxString& version,
                                    const wxString& model, bool& ready) {
  std::lock_guard guard(lock_);
  auto it = std::find_if(descriptions_.begin(), descriptions_.end(),
                         [&](const auto& d) { return d.GetId() == asked.GetId(); });
  // Gone, or re-addressed while it was asked: the answer is not the unit's now.
  if (it == descriptions_.end() || it->GetIP() != asked.GetIP()) return;
  PollState& state = states_[it->GetId()];
  if (!answered) {
    ++state.failures;
    state.dueTick = tick_ + (std::uint64_t{1} << std::min(state.failures, kMaxBackoffShift));
    if (!state.reportedIP.empty() && state.failures >= kStoppedAnswering) {
      it->SetIP(state.reportedIP);
      state = PollState{};
    }
    return;
  }
  state.failures = 0;
  if (!it->GetVersion().empty()) {
    // The listed address still answers: it stays, and is checked again later.
    state.dueTick = tick_ + kRecheckTicks;
    return;
  }
  state.dueTick = 0;
  it->SetInfo(version, model);
  ready = true;
}

void PelorinDescriptionList::PollInfo() {
  // Nor inside another wait's dispatching (a download's): the poll's own waits could not
  // dispatch there, and would hold that wait up.
  const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (polling || PelorinXMLRPC::Busy() || (loop && loop->IsYielding())) return;
  polling = true;
  ++tick_;
  // Every unit due is asked at once, and each answer is taken as it comes: a unit that
  // says nothing delays no other's listing. The lock is held only to pick the units and to
  // store an answer, never across a wait: discovery keeps adding and re-addressing units
  // meanwhile, and units it adds while the poll still picks are asked in this same poll.
  // Removals on this thread are deferred to afterPoll_.
  {
    VersionCalls calls;
    std::set<std::int32_t> asked;
    // The calls under way to units that had failed before.
    std::set<std::int32_t> failingAsked;
    const auto picking = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollMilliseconds);
    while (!stopped_) {
      if (std::chrono::steady_clock::now() < picking) {
        for (const PelorinDescription& unit : PickDue(asked, calls, failingAsked.size())) {
          asked.insert(unit.GetId());
          if (Failing(unit.GetId())) failingAsked.insert(unit.GetId());
          calls.Ask(unit);
        }
      }
      if (calls.Idle()) break;
      for (const VersionCalls::Outcome& ended : calls.Wait()) {
        failingAsked.erase(ended.unit.GetId());
        // A poll abandoned for a close says nothing about the units it asked.
        if (stopped_) break;
        bool ready = false;
        Record(ended.unit, ended.answered, ended.version, ended.model, ready);
        ReadyCallback callback = nullptr;
        void* userData = nullptr;
        {
          std::lock_guard guard(lock_);
          callback = ready_;
          userData = userData_;
        }
        if (ready && callback) callback(ended.unit.GetId(), userData);
      }
    }
  }
  polling = false;
  if (afterPoll_) afterPoll_();
}

}  // namespace pelremote
