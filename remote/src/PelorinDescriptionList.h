#pragma once
// The units found so far, in the order they were first resolved. Every operation
// holds one recursive lock for its own run: the discovery thread adds and re-addresses
// units while the GUI thread polls new ones for their version every 2040 ms, and no
// network call is made with the lock held. A poll asks all the units due at once
// (VersionCalls) and lists each as it answers, so silent units cost the others nothing.
// Calls in flight are bounded (VersionCalls::kMaxCalls, one a host). The person's unit
// (the one the owner says the person chose or preselected) is asked first, at every tick;
// then the units that have not failed yet, from both ends of the list in turn, the oldest
// and the newest, so that a flood announced before or after a unit holds it up by one round
// at most, and many names at one host wait behind each other, not in front of other hosts;
// then the units that keep failing, the longest due first, never in more than
// kFailingCalls calls at once: however many silent peers are announced, a unit announced
// among them finds a call free. A poll starts calls for one tick's time at most and then
// ends with them; the units it did not reach are due at the next.
//
// A unit that does not answer is polled less and less often (every 2, 4, 8 ... ticks,
// at most every 32), and at once again when it answers or gets a new address. A unit
// that has answered keeps the address it answered at: a later resolution of its name
// to another address is only noted, and taken when the old address has stopped
// answering or when the person picks the unit again.
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "PelorinDescription.h"
#include "VersionCalls.h"

namespace pelremote {

class PelorinDescriptionList {
 public:
  using ReadyCallback = void (*)(std::int32_t id, void* userData);
  static constexpr int kPollMilliseconds = 2040;
  // The longest gap, in ticks, between polls of a unit that does not answer.
  static constexpr int kMaxBackoffShift = 5;
  // Failed polls of a listed unit's old address after which a newer address is taken.
  static constexpr int kStoppedAnswering = 2;
  // Ticks between checks that a listed unit with a newer address still answers.
  static constexpr std::uint64_t kRecheckTicks = 8;
  // Calls at once for units that keep failing: the rest stay free for the others.
  static constexpr std::size_t kFailingCalls = VersionCalls::kMaxCalls / 4;
  // The texts that name the person's unit (its name or its dotted address), asked for
  // once a pick: the unit they name is asked first and at every tick.
  using PersonsUnit = std::function<std::vector<wxString>()>;

  PelorinDescriptionList();
  ~PelorinDescriptionList();
  PelorinDescriptionList(const PelorinDescriptionList&) = delete;
  PelorinDescriptionList& operator=(const PelorinDescriptionList&) = delete;

  std::int32_t Add(const wxString& name, const wxString& ip);
  std::optional<PelorinDescription> FindById(std::int32_t id);
  std::int32_t FindIdByName(const wxString& name, bool& found);
  void RemoveById(std::int32_t id);
  // A new address reported for the unit of that name; false when there is none. A
  // unit that never answered moves at once; one that answered keeps its address.
  bool UpdateIP(const wxString& name, const wxString& ip);
  // The person picked the unit: it takes the newest address reported for it.
  void AdoptReportedIP(std::int32_t id);
  // Removes the description of that name when it never reported a version.
  void RemoveUnreadyByName(const wxString& name);
  std::vector<PelorinDescription> Snapshot();

  void SetReadyCallback(ReadyCallback callback, void* userData);
  // Runs on the GUI thread after every poll that ran, once the poll flag is clear.
  void SetAfterPoll(std::function<void()> afterPoll) { afterPoll_ = std::move(afterPoll); }
  // Called on the GUI thread while a poll picks its units.
  void SetPersonsUnit(PersonsUnit personsUnit) { personsUnit_ = std::move(personsUnit); }
  void StartInfoTimer();
  // Also ends a running poll at its next wait; the calls it made are given up.
  void StopInfoTimer();
  // One tick: asks the units that are due. Skipped while a person's call or another wait
  // is in progress, which it must not delay.
  void PollInfo();
  // True while a poll walks the list (process-wide).
  static bool Polling();

 private:
  class InfoTimer_t : public wxTimer {
   public:
    explicit InfoTimer_t(PelorinDescriptionList& owner) : owner_(owner) {}
    void Notify() override { owner_.PollInfo(); }

   private:
    PelorinDescriptionList& owner_;
  };

  struct PollState {
    int failures = 0;           // polls in a row that got no answer
    std::uint64_t dueTick = 0;  // the first tick it is asked at again
    wxString reportedIP;        // a newer address for a unit that has answered
  };

  // Due units (no version yet, or a newer address waiting while the old one is checked)
  // not asked in this poll, in the order above, as many as `calls` has room for and
  // `failingAsked` (the calls of failing units under way) leaves, none at a host it is asking.
  std::vector<PelorinDescription> PickDue(const std::set<std::int32_t>& asked, const VersionCalls& calls,
                                          std::size_t failingAsked);
  // Whether the unit has failed its last call.
  bool Failing(std::int32_t id);
  void Record(const PelorinDescription& asked, bool answered, const wxString& version, const wxString& model,
              bool& ready);

  std::recursive_mutex lock_;
  std::int32_t counter_ = 0;
  std::vector<PelorinDescription> descriptions_;
  std::map<std::int32_t, PollState> states_;  // by id; absent: as new
  std::uint64_t tick_ = 0;                    // GUI thread only
  ReadyCallback ready_ = nullptr;
  void* userData_ = nullptr;
  std::function<void()> afterPoll_;
  PersonsUnit personsUnit_;
  bool stopped_ = false;  // GUI thread only
  InfoTimer_t timer_;
};

}  // namespace pelremote
