#pragma once
// The units found so far, in the order they were first resolved. Every operation
// holds one recursive lock for its own run: the discovery thread adds and re-addresses
// units while the GUI thread polls new ones for their version every 2040 ms, and no
// network call is made with the lock held.
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "PelorinDescription.h"

namespace pelremote {

class PelorinDescriptionList {
 public:
  using ReadyCallback = void (*)(std::int32_t id, void* userData);
  static constexpr int kPollMilliseconds = 2040;

  PelorinDescriptionList();
  ~PelorinDescriptionList();
  PelorinDescriptionList(const PelorinDescriptionList&) = delete;
  PelorinDescriptionList& operator=(const PelorinDescriptionList&) = delete;

  std::int32_t Add(const wxString& name, const wxString& ip);
  std::optional<PelorinDescription> FindById(std::int32_t id);
  std::int32_t FindIdByName(const wxString& name, bool& found);
  void RemoveById(std::int32_t id);
  // Re-addresses the unit of that name; false when there is none.
  bool UpdateIP(const wxString& name, const wxString& ip);
  // Removes the description of that name when it never reported a version.
  void RemoveUnreadyByName(const wxString& name);
  std::vector<PelorinDescription> Snapshot();

  void SetReadyCallback(ReadyCallback callback, void* userData);
  // Runs on the GUI thread after every poll that ran, once the poll flag is clear.
  void SetAfterPoll(std::function<void()> afterPoll) { afterPoll_ = std::move(afterPoll); }
  void StartInfoTimer();
  // Also ends a running poll once its call in progress has returned.
  void StopInfoTimer();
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

  // The first description after `after` (by id) that has no version yet.
  std::optional<PelorinDescription> NextUnready(std::int32_t after);

  std::recursive_mutex lock_;
  std::int32_t counter_ = 0;
  std::vector<PelorinDescription> descriptions_;
  ReadyCallback ready_ = nullptr;
  void* userData_ = nullptr;
  std::function<void()> afterPoll_;
  bool stopped_ = false;  // GUI thread only
  InfoTimer_t timer_;
};

}  // namespace pelremote
