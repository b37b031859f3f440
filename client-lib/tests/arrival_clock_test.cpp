// Arrival stamps on the wall clock, read on the steady clock's scale: a batch read after
// the wall clock was set gives no arrivals, since its stamps may have been taken on either
// side of the step; the batches after it do again.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstring>

#include "ArrivalClock.h"

namespace {

// A received message whose only control part is the kernel's stamp `stamp`.
class StampedMessage {
 public:
  explicit StampedMessage(const timespec& stamp) {
    message_.msg_control = control_.data();
    message_.msg_controllen = control_.size();
    cmsghdr* part = CMSG_FIRSTHDR(&message_);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_TIMESTAMPNS;
    part->cmsg_len = CMSG_LEN(sizeof stamp);
    std::memcpy(CMSG_DATA(part), &stamp, sizeof stamp);
  }
  const msghdr& Get() const { return message_; }

 private:
  alignas(cmsghdr) std::array<unsigned char, CMSG_SPACE(sizeof(timespec))> control_{};
  msghdr message_{};
};

timespec WallNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

TEST(ArrivalClock, ABatchReadAfterTheWallClockWasSetGivesNoArrivals) {
  const StampedMessage message(WallNow());
  ArrivalClock::Kept kept;
  ArrivalClock::Steady::time_point arrived;
  {
    ArrivalClock first(kept);
    ASSERT_TRUE(first.ArrivalOf(message.Get(), arrived));
    EXPECT_LE(arrived, ArrivalClock::Steady::now());
    EXPECT_GT(arrived, ArrivalClock::Steady::now() - std::chrono::seconds(5));
  }
  // As if the wall clock had been a second behind at the batch before.
  kept.offset += std::chrono::seconds(1);
  {
    ArrivalClock stepped(kept);
    EXPECT_FALSE(stepped.ArrivalOf(message.Get(), arrived));
  }
  ArrivalClock after(kept);
  EXPECT_TRUE(after.ArrivalOf(message.Get(), arrived));
}

}  // namespace
