#pragma once
// When a datagram arrived, by the stamp the kernel put on it as it was queued
// (SO_TIMESTAMPNS, on the system's wall clock), on the steady clock's scale: a drain a
// busy machine ran late does not make the datagram late. The two clocks' offset is read
// once per batch, at the first stamp asked for.
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>

class ArrivalClock {
 public:
  using Steady = std::chrono::steady_clock;

  // False when the datagram carries no stamp.
  bool ArrivalOf(const msghdr& message, Steady::time_point& arrived) {
    for (const cmsghdr* part = CMSG_FIRSTHDR(&message); part;
         part = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(part))) {
      if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
      if (!taken_) Take();
      const auto wall = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
      // A wall clock set back or forth meanwhile: never after now.
      arrived = std::min(now_, Steady::time_point(std::chrono::duration_cast<Steady::duration>(wall + offset_)));
      return true;
    }
    return false;
  }

 private:
  void Take() {
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    now_ = Steady::now();
    offset_ = now_.time_since_epoch() - (std::chrono::seconds(wall.tv_sec) + std::chrono::nanoseconds(wall.tv_nsec));
    taken_ = true;
  }

  bool taken_ = false;
  Steady::time_point now_{};
  std::chrono::nanoseconds offset_{};
};
