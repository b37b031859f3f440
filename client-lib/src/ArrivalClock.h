#pragma once
// When a datagram arrived, by the stamp the kernel put on it as it was queued
// (SO_TIMESTAMPNS, on the system's wall clock), on the steady clock's scale: a drain a
// busy machine ran late does not make the datagram late. The two clocks' offset is read
// once per batch, at the first stamp asked for, and kept from batch to batch: where it
// moved by more than the wall clock's own drift, the wall clock was set meanwhile, and
// the batch's stamps, taken on either side of the step, are not used.
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>

class ArrivalClock {
 public:
  using Steady = std::chrono::steady_clock;

  // The offset of the batch before, kept by the caller across batches.
  struct Kept {
    bool taken = false;
    Steady::time_point at{};
    std::chrono::nanoseconds offset{};
  };

  explicit ArrivalClock(Kept& kept) : kept_(kept) {}

  // False when the datagram carries no stamp, or none to go by.
  bool ArrivalOf(const msghdr& message, Steady::time_point& arrived) {
    for (const cmsghdr* part = CMSG_FIRSTHDR(&message); part;
         part = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(part))) {
      if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
      if (!taken_) Take();
      if (stepped_) return false;
      const auto wall = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
      // Never after now.
      arrived = std::min(now_, Steady::time_point(std::chrono::duration_cast<Steady::duration>(wall + offset_)));
      return true;
    }
    return false;
  }

 private:
  // A wall clock kept in step by slewing drifts from the steady one by at most half a
  // millisecond a second; reading the two clocks adds a little more.
  static constexpr std::chrono::microseconds kReadSlack{200};
  static constexpr double kMostSlew = 0.0005;

  void Take() {
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    now_ = Steady::now();
    offset_ = now_.time_since_epoch() - (std::chrono::seconds(wall.tv_sec) + std::chrono::nanoseconds(wall.tv_nsec));
    taken_ = true;
    if (kept_.taken) {
      const auto drift = std::chrono::abs(offset_ - kept_.offset);
      const auto allowed = kReadSlack + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::duration<double>(now_ - kept_.at) * kMostSlew);
      stepped_ = drift > allowed;
    }
    kept_ = {true, now_, offset_};
  }

  Kept& kept_;
  bool taken_ = false;
  bool stepped_ = false;
  Steady::time_point now_{};
  std::chrono::nanoseconds offset_{};
};
